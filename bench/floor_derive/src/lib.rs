//! The floor of a label derive, the baseline of bench/expansion_cost.sh: it finds the type's
//! name (and, for the generic items of that benchmark, the text of the generics and of the where
//! clause, from the top-level trees only) and hands rustc the finished implementation as one
//! text. It handles the shapes the benchmark generates: type parameters named first in each
//! comma-separated piece of `<...>`, and a where clause that ends before the body.

extern crate proc_macro;

use proc_macro::{TokenStream, TokenTree};

#[proc_macro_derive(ShaderLabel)]
pub fn derive_shader_label(input: TokenStream) -> TokenStream {
    implement(input, "ShaderLabel")
}

#[proc_macro_derive(DrawFunctionLabel)]
pub fn derive_draw_function_label(input: TokenStream) -> TokenStream {
    implement(input, "DrawFunctionLabel")
}

fn implement(input: TokenStream, label: &str) -> TokenStream {
    let mut trees = input.into_iter();
    let mut name = String::new();
    while let Some(tree) = trees.next() {
        if let TokenTree::Ident(ident) = &tree {
            let word = ident.to_string();
            if word == "struct" || word == "enum" {
                if let Some(TokenTree::Ident(ident)) = trees.next() {
                    name = ident.to_string();
                }
                break;
            }
        }
    }
    let mut params = String::new();
    let mut args = Vec::new();
    let mut predicates = String::new();
    let mut depth = 0usize;
    let mut in_where = false;
    let mut piece_start = true;
    for tree in trees {
        match &tree {
            TokenTree::Group(group) if in_where && group.delimiter() == proc_macro::Delimiter::Brace => break,
            TokenTree::Punct(punct) if punct.as_char() == ';' => break,
            TokenTree::Punct(punct) if !in_where && punct.as_char() == '<' => {
                depth += 1;
                if depth == 1 {
                    continue;
                }
            }
            TokenTree::Punct(punct) if !in_where && punct.as_char() == '>' => {
                depth -= 1;
                if depth == 0 {
                    continue;
                }
            }
            TokenTree::Ident(ident) if depth == 0 && ident.to_string() == "where" => {
                in_where = true;
                continue;
            }
            TokenTree::Group(_) if depth == 0 && !in_where => break,
            _ => {}
        }
        let text = tree.to_string();
        // A joint punct glues to the next one (`::`), anything else is followed by a space.
        let gap = match &tree {
            TokenTree::Punct(punct) if punct.spacing() == proc_macro::Spacing::Joint => "",
            _ => " ",
        };
        if in_where {
            predicates.push_str(&text);
            predicates.push_str(gap);
        } else if depth > 0 {
            if piece_start {
                args.push(text.clone());
            }
            piece_start = text == ",";
            params.push_str(&text);
            params.push_str(gap);
        }
    }
    let (params, args) = if args.is_empty() {
        (String::new(), String::new())
    } else {
        (format!("<{params}>"), format!("<{}>", args.join(", ")))
    };
    if !predicates.is_empty() && !predicates.trim_end().ends_with(',') {
        predicates.push(',');
    }
    format!(
        "const _: () = {{ extern crate alloc; impl{params} velk_material::labels::{label} for {name}{args} \
         where {predicates} Self: 'static + ::core::marker::Send + ::core::marker::Sync + ::core::clone::Clone \
         + ::core::cmp::Eq + ::core::fmt::Debug + ::core::hash::Hash {{ fn dyn_clone(&self) -> \
         alloc::boxed::Box<dyn velk_material::labels::{label}> {{ alloc::boxed::Box::new(\
         ::core::clone::Clone::clone(self)) }} }} }};"
    )
    .parse()
    .unwrap()
}
