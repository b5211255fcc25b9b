//! The derives `ShaderLabel` and `DrawFunctionLabel` of `velk_material`.
//!
//! Every decision is made by the C++ library that build.rs links in. This file only declares
//! the derives, carries each call's token stream across the C ABI and back, and panics with the
//! message the library answers with, so that rustc reports the derive as panicked.
//!
//! The byte layout is the one of platform/host/wire.hpp; the two change together:
//!
//! ```text
//! stream  := varint(count) tree*count
//! tree    := tag varint(span) payload
//! span    := 0 for the call site, or 1 + index into this call's table of input spans
//! payload := group: stream | ident, raw ident, literal: varint(length) UTF-8 | punct: one byte
//! varint  := unsigned LEB128, shortest form
//! ```

extern crate proc_macro;

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

#[proc_macro_derive(ShaderLabel)]
pub fn derive_shader_label(input: TokenStream) -> TokenStream {
    call(velk_material_macros_derive_shader_label, input)
}

#[proc_macro_derive(DrawFunctionLabel)]
pub fn derive_draw_function_label(input: TokenStream) -> TokenStream {
    call(velk_material_macros_derive_draw_function_label, input)
}

/// A buffer allocated by the C++ library; only `velk_host_free` releases it.
#[repr(C)]
struct Buffer {
    data: *mut u8,
    size: usize,
}

const STATUS_TOKENS: i32 = 0;
const STATUS_PANIC: i32 = 1;
const STATUS_OUT_OF_MEMORY: i32 = 2;

type Entry = unsafe extern "C" fn(input: *const u8, size: usize, out: *mut Buffer) -> i32;

extern "C" {
    fn velk_material_macros_derive_shader_label(
        input: *const u8,
        size: usize,
        out: *mut Buffer,
    ) -> i32;
    fn velk_material_macros_derive_draw_function_label(
        input: *const u8,
        size: usize,
        out: *mut Buffer,
    ) -> i32;
    fn velk_host_free(buffer: Buffer);
}

fn call(entry: Entry, input: TokenStream) -> TokenStream {
    // The spans of the input tokens stay here; the library sees only their indices.
    let mut spans = Vec::new();
    let mut bytes = Vec::new();
    encode_stream(&mut bytes, &mut spans, input);

    let mut out = Buffer {
        data: std::ptr::null_mut(),
        size: 0,
    };
    // SAFETY: the entry reads `bytes` only during the call and writes `out`; it catches every
    // C++ exception itself.
    let status = unsafe { entry(bytes.as_ptr(), bytes.len(), &mut out) };
    let answer = if out.data.is_null() {
        Vec::new()
    } else {
        // SAFETY: the library hands out `size` initialised bytes at `data`.
        unsafe { std::slice::from_raw_parts(out.data, out.size) }.to_vec()
    };
    // Released before anything below can panic, so that no C++ memory leaks.
    // SAFETY: `out` came from the library and is released once.
    unsafe { velk_host_free(out) };

    match status {
        STATUS_TOKENS => Decoder {
            bytes: &answer,
            at: 0,
            spans: &spans,
        }
        .whole(),
        STATUS_PANIC => {
            let message = String::from_utf8_lossy(&answer);
            panic!("{}", message)
        }
        STATUS_OUT_OF_MEMORY => panic!("velk: out of memory while answering the derive"),
        other => panic!("velk: the C++ library answered with unknown status {other}"),
    }
}

const GROUP_PARENTHESIS: u8 = 0;
const GROUP_BRACE: u8 = 1;
const GROUP_BRACKET: u8 = 2;
const GROUP_NONE: u8 = 3;
const IDENT: u8 = 4;
const RAW_IDENT: u8 = 5;
const PUNCT_ALONE: u8 = 6;
const PUNCT_JOINT: u8 = 7;
const LITERAL: u8 = 8;

fn put_varint(out: &mut Vec<u8>, mut value: u64) {
    while value >= 0x80 {
        out.push(value as u8 | 0x80);
        value >>= 7;
    }
    out.push(value as u8);
}

fn put_text(out: &mut Vec<u8>, text: &str) {
    put_varint(out, text.len() as u64);
    out.extend_from_slice(text.as_bytes());
}

fn put_head(out: &mut Vec<u8>, spans: &mut Vec<Span>, tag: u8, span: Span) {
    out.push(tag);
    // Handles are 32-bit on the C++ side.
    assert!(
        spans.len() < u32::MAX as usize,
        "velk: too many tokens in one item"
    );
    spans.push(span);
    put_varint(out, spans.len() as u64);
}

fn encode_stream(out: &mut Vec<u8>, spans: &mut Vec<Span>, stream: TokenStream) {
    let trees: Vec<TokenTree> = stream.into_iter().collect();
    put_varint(out, trees.len() as u64);
    for tree in trees {
        match tree {
            TokenTree::Group(group) => {
                let tag = match group.delimiter() {
                    Delimiter::Parenthesis => GROUP_PARENTHESIS,
                    Delimiter::Brace => GROUP_BRACE,
                    Delimiter::Bracket => GROUP_BRACKET,
                    Delimiter::None => GROUP_NONE,
                };
                put_head(out, spans, tag, group.span());
                encode_stream(out, spans, group.stream());
            }
            TokenTree::Ident(ident) => {
                let text = ident.to_string();
                match text.strip_prefix("r#") {
                    Some(name) => {
                        put_head(out, spans, RAW_IDENT, ident.span());
                        put_text(out, name);
                    }
                    None => {
                        put_head(out, spans, IDENT, ident.span());
                        put_text(out, &text);
                    }
                }
            }
            TokenTree::Punct(punct) => {
                let tag = match punct.spacing() {
                    Spacing::Alone => PUNCT_ALONE,
                    Spacing::Joint => PUNCT_JOINT,
                };
                put_head(out, spans, tag, punct.span());
                out.push(punct.as_char() as u8);
            }
            TokenTree::Literal(literal) => {
                put_head(out, spans, LITERAL, literal.span());
                put_text(out, &literal.to_string());
            }
        }
    }
}

/// Reads the library's answer. A fault in it is a bug of the library, reported as a panic.
struct Decoder<'a> {
    bytes: &'a [u8],
    at: usize,
    spans: &'a [Span],
}

impl Decoder<'_> {
    fn fail(&self, what: &str) -> ! {
        panic!(
            "velk: the C++ library answered with a malformed token stream ({what} at byte {})",
            self.at
        )
    }

    fn whole(mut self) -> TokenStream {
        let stream = self.stream();
        if self.at != self.bytes.len() {
            self.fail("trailing bytes after the stream");
        }
        stream
    }

    fn byte(&mut self) -> u8 {
        let Some(&byte) = self.bytes.get(self.at) else {
            self.fail("unexpected end")
        };
        self.at += 1;
        byte
    }

    fn varint(&mut self) -> u64 {
        let mut value = 0u64;
        let mut shift = 0;
        loop {
            let byte = self.byte();
            if shift == 63 && byte > 1 {
                self.fail("varint overflows 64 bits");
            }
            value |= u64::from(byte & 0x7F) << shift;
            if byte & 0x80 == 0 {
                return value;
            }
            shift += 7;
        }
    }

    fn text(&mut self) -> String {
        let length = self.varint();
        let end = usize::try_from(length)
            .ok()
            .and_then(|length| self.at.checked_add(length))
            .filter(|&end| end <= self.bytes.len())
            .unwrap_or_else(|| self.fail("text past the end"));
        let text = match std::str::from_utf8(&self.bytes[self.at..end]) {
            Ok(text) => text.to_owned(),
            Err(_) => self.fail("text not UTF-8"),
        };
        self.at = end;
        text
    }

    fn span(&mut self) -> Span {
        match self.varint() {
            0 => Span::call_site(),
            handle => match self.spans.get((handle - 1) as usize) {
                Some(&span) => span,
                None => self.fail("span handle of no input token"),
            },
        }
    }

    fn stream(&mut self) -> TokenStream {
        let count = self.varint();
        let mut trees = Vec::new();
        for _ in 0..count {
            trees.push(self.tree());
        }
        trees.into_iter().collect()
    }

    fn tree(&mut self) -> TokenTree {
        let tag = self.byte();
        let span = self.span();
        let delimiter = match tag {
            GROUP_PARENTHESIS => Delimiter::Parenthesis,
            GROUP_BRACE => Delimiter::Brace,
            GROUP_BRACKET => Delimiter::Bracket,
            GROUP_NONE => Delimiter::None,
            IDENT | RAW_IDENT => {
                let text = self.text();
                return TokenTree::Ident(if tag == RAW_IDENT {
                    Ident::new_raw(&text, span)
                } else {
                    Ident::new(&text, span)
                });
            }
            PUNCT_ALONE | PUNCT_JOINT => {
                let ch = self.byte() as char;
                if !"=<>!~+-*/%^&|@.,;:#$?'".contains(ch) {
                    self.fail("not a punct");
                }
                let spacing = if tag == PUNCT_JOINT {
                    Spacing::Joint
                } else {
                    Spacing::Alone
                };
                let mut punct = Punct::new(ch, spacing);
                punct.set_span(span);
                return TokenTree::Punct(punct);
            }
            LITERAL => {
                // By exact text; a leading '-' is part of a negative number's literal.
                let text = self.text();
                let mut literal: Literal = match text.parse() {
                    Ok(literal) => literal,
                    Err(_) => self.fail(&format!("not a literal: {text}")),
                };
                literal.set_span(span);
                return TokenTree::Literal(literal);
            }
            _ => self.fail("unknown tag"),
        };
        let mut group = Group::new(delimiter, self.stream());
        group.set_span(span);
        TokenTree::Group(group)
    }
}

// ---------------------------------------------------------------------------------------------
// The environment, read through this crate's std.
//
// The C++ library reads CARGO_MANIFEST_DIR through this function (a weak reference on its side,
// macro_utils/src/velk_manifest/os_services.hpp), so that the read takes std's environment lock
// in shared mode, as every `std::env::var_os` does: a `std::env::set_var` or `remove_var` of this
// std on another thread then waits for it instead of moving the environment under it.

/// Receives a variable's bytes; they are valid for the call only.
type EnvironmentStore =
    unsafe extern "C" fn(destination: *mut std::ffi::c_void, bytes: *const u8, size: usize);

/// Looks up the variable named by the `name_size` bytes at `name`; when it is set, hands its
/// value, byte for byte, to `store(destination, ..)` once and returns 1, else returns 0.
#[no_mangle]
unsafe extern "C" fn velk_shim_environment_variable(
    name: *const u8,
    name_size: usize,
    destination: *mut std::ffi::c_void,
    store: EnvironmentStore,
) -> i32 {
    use std::os::unix::ffi::OsStrExt;
    // SAFETY: the caller lends `name_size` bytes at `name` for the call.
    let name = std::ffi::OsStr::from_bytes(unsafe { std::slice::from_raw_parts(name, name_size) });
    match std::env::var_os(name) {
        Some(value) => {
            // SAFETY: `store` copies the bytes before returning and never unwinds.
            unsafe { store(destination, value.as_bytes().as_ptr(), value.len()) };
            1
        }
        None => 0,
    }
}

#[cfg(test)]
mod environment_test;
