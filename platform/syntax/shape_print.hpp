/*
 * Turns a parsed tree into a token stream that shows its grouping and compares that with an
 * expected text. The shape() overloads write a node's own tokens with emit and hand the nodes
 * inside it to child(), which recurses through shape() and asks is_compound() whether to wrap the
 * result. shape_text then normalizes and dumps the stream, token_text does the same for a text
 * that is merely lexed, and expect_shape joins the two with a round trip through to_tokens.
 */
#pragma once

// Tree-shape tests: a node printed as its tokens with every compound node inside it in
// parentheses, so that a test sees how the parser grouped what it read. A round trip prints the
// same tokens whatever the shape; this print does not: `1 + 2 * 3` prints `1 + (2 * 3)`,
// `&dyn A` prints `&(dyn A)`, `impl Fn() -> T + Send` prints `impl (Fn() -> T) + Send`.
//
// Compound: a node with an operator or a keyword before, after or between its parts (a
// reference, a pointer, a fn pointer, `impl`/`dyn` and bare trait objects, a bound with `?`,
// `for<...>` or `-> T`, a unary, binary or cast expression...). Paths, literals and the nodes that
// are their own delimiters (tuples, arrays, parentheses) are not bracketed; what is inside them
// is. The node printed at the top is not bracketed either.
//
// shape_text(node) and token_text(text) give comparable texts: spans and spacing dropped, in the
// form testing::dump writes. Expected shapes are written as Rust text:
//   EXPECT_EQ(shape_text(type), token_text("&'a (dyn A)"));

#include "platform/syntax/bounds.hpp"
#include "platform/syntax/cursor.hpp"
#include "platform/syntax/expressions.hpp"
#include "platform/syntax/generics.hpp"
#include "platform/syntax/print.hpp"
#include "platform/syntax/test_support.hpp"
#include "platform/syntax/types.hpp"

#include <string>
#include <ostream>
#include <string_view>

namespace velk::syntax::testing {

// Declared ahead, since the grammar is recursive; defined below.
inline void shape(tokens::TokenStream& out, const Type& type);
inline void shape(tokens::TokenStream& out, const Expr& expr);
inline void shape(tokens::TokenStream& out, const TypeParamBound& bound);
inline void shape(tokens::TokenStream& out, const WherePredicate& predicate);
inline void shape(tokens::TokenStream& out, const Path& path);
inline void shape(tokens::TokenStream& out, const QSelf& qself);
inline void shape(tokens::TokenStream& out, const GenericArgument& argument);
inline void shape(tokens::TokenStream& out, const AngleBracketedArgs& arguments);
inline void shape(tokens::TokenStream& out, const ParenthesizedArgs& arguments);
// child() is a template, and argument-dependent lookup at its instantiation searches the
// namespaces of the nodes, not this testing namespace. The shape and is_compound overloads it uses
// therefore have to be declared above it; one first declared further down would not be found.
inline bool is_compound(const Type& type);
inline bool is_compound(const Expr& expr);
inline bool is_compound(const TypeParamBound& bound);
inline bool is_compound(const GenericArgument& argument);
inline bool is_compound(const WherePredicate& predicate);
inline void shape(tokens::TokenStream& out, const Pat& pat);
inline bool is_compound(const Pat& pat);
inline void shape(tokens::TokenStream& out, const Block& block);

// A node inside another: in parentheses when it is compound.
template <class Node>
void child(tokens::TokenStream& out, const Node& node) {
  // Shaped into a stream of its own first, because a group is built from its finished contents; a
  // node that is not compound is spliced in without a group. For `1 + 2 * 3` the right operand is
  // written here as `2 * 3` and leaves as `(2 * 3)`.
  tokens::TokenStream inner;
  shape(inner, node);
  if (is_compound(node))
    out.push_back(
        tokens::Group{tokens::Delimiter::Parenthesis, std::move(inner), tokens::Span::call_site()});
  else
    out.extend(std::move(inner));
}
template <class Node>
void child(tokens::TokenStream& out, const Box<Node>& node) {
  // A boxed node counts as the node itself: the box is opened before is_compound and shape are
  // asked, as neither has an overload for a box.
  child(out, *node);
}

// Each value a child, each separator as written.
template <class T, class P>
void children(tokens::TokenStream& out, const Punctuated<T, P>& list) {
  for (const auto& pair : list) {
    child(out, pair.value);
    emit(out, pair.punct);
  }
}

// The group `delimiters` describes around what `contents` writes.
template <class F>
void in_group(tokens::TokenStream& out, const Delimiters& delimiters, F contents) {
  // These delimiters stood in the source, so they are written whatever is_compound says; the
  // parentheses of child() come on top. A call `f(a + b)` thus has the shape `f((a + b))`.
  tokens::TokenStream inner;
  contents(inner);
  out.push_back(tokens::Group{delimiters.delimiter, std::move(inner), delimiters.span});
}

// Paths: leaves, but their generic arguments hold types, bounds and expressions.

inline void shape(tokens::TokenStream& out, const GenericArgument& argument) {
  visit(
      [&out](const auto& kind) {
        using Kind = std::decay_t<decltype(kind)>;
        // For an argument like `Item = &T` the value is a variant of its own, so a second visit
        // finds the node to hand to child(), giving `Item = (&T)`.
        if constexpr (std::is_same_v<Kind, AssocItem>) {
          emit_all(out, kind.ident);
          if (kind.generics) shape(out, **kind.generics);
          emit(out, kind.eq);
          visit([&out](const auto& value) { child(out, value); }, kind.value);
        } else if constexpr (std::is_same_v<Kind, AssocConstraint>) {
          emit(out, kind.ident);
          if (kind.generics) shape(out, **kind.generics);
          emit(out, kind.colon);
          children(out, kind.bounds);
        } else if constexpr (std::is_same_v<Kind, Lifetime>) {
          emit(out, kind);
        } else {
          // The remaining kinds are nodes with overloads of their own, such as the type in
          // `Vec<&T>`; they get their parentheses here, as `Vec<(&T)>`.
          child(out, kind);
        }
      },
      argument.kind);
}
inline bool is_compound(const GenericArgument&) {
  // The node inside the argument has been through child() already; answering true would put a
  // second pair of parentheses around it.
  return false;
}

inline void shape(tokens::TokenStream& out, const AngleBracketedArgs& arguments) {
  // `<` and `>` are single puncts rather than the delimiters of a group, so they are emitted
  // around the list instead of going through in_group.
  emit_all(out, arguments.colon2, arguments.lt);
  children(out, arguments.args);
  emit(out, arguments.gt);
}

inline void shape(tokens::TokenStream& out, const ParenthesizedArgs& arguments) {
  in_group(out, arguments.paren,
           [&](tokens::TokenStream& inner) { children(inner, arguments.inputs); });
  if (arguments.output) {
    emit(out, arguments.output->arrow);
    child(out, arguments.output->type);
  }
}

inline void shape(tokens::TokenStream& out, const Path& path) {
  emit(out, path.leading_colon);
  for (const auto& pair : path.segments) {
    emit(out, pair.value.ident);
    // The plain printer would emit the arguments as bare tokens and hide the grouping in them, so
    // both argument kinds are opened by hand. A segment with NoArguments matches neither test and
    // adds nothing.
    if (const auto* angle = get_if<Box<AngleBracketedArgs>>(&pair.value.arguments))
      shape(out, **angle);
    else if (const auto* paren = get_if<Box<ParenthesizedArgs>>(&pair.value.arguments))
      shape(out, **paren);
    emit(out, pair.punct);
  }
}

inline void shape(tokens::TokenStream& out, const QSelf& qself) {
  emit(out, qself.lt);
  child(out, qself.type);
  emit(out, qself.as_token);
  // `<T>::X` names no trait, so this part is skipped; `<&T as Trait>::X` becomes `<(&T) as
  // Trait>::X`.
  if (qself.trait_path) shape(out, *qself.trait_path);
  emit(out, qself.gt);
}

// Bounds.

inline bool is_compound(const TypeParamBound& bound) {
  const auto* trait = get_if<TraitBound>(&bound.kind);
  // A bound that is not a trait bound is written as it is, and one with parentheses of its own
  // would otherwise get a second pair: `(?Sized)` stays `(?Sized)`.
  if (trait == nullptr || trait->paren) return false;
  if (trait->maybe || trait->lifetimes) return true;
  // back() reads the last element unchecked, so the path must have a segment; the path parser
  // pushes one before it looks for separators. An output on that last segment is what counts:
  // `Fn(A)` stays bare, `Fn(A) -> B` is compound.
  const auto& last = trait->path.segments.back();
  const auto* paren = get_if<Box<ParenthesizedArgs>>(&last.arguments);
  return paren != nullptr && (*paren)->output.has_value();
}

inline void shape(tokens::TokenStream& out, const TypeParamBound& bound) {
  const auto* trait = get_if<TraitBound>(&bound.kind);
  if (trait == nullptr) {
    emit(out, bound);
    return;
  }
  auto body = [&](tokens::TokenStream& inner) {
    emit_all(inner, trait->maybe, trait->lifetimes);
    shape(inner, trait->path);
  };
  if (trait->paren)
    in_group(out, *trait->paren, body);
  else
    body(out);
}

inline void shape(tokens::TokenStream& out, const WherePredicate& predicate) {
  if (const auto* lifetime = get_if<PredicateLifetime>(&predicate.kind)) {
    emit_all(out, lifetime->lifetime, lifetime->colon, lifetime->bounds);
    return;
  }
  const auto& typed = get<PredicateType>(predicate.kind);
  emit(out, typed.lifetimes);
  // The bounded type and each bound are bracketed separately: `&T: ?Sized` gives `(&T): (?Sized)`.
  child(out, typed.bounded_type);
  emit(out, typed.colon);
  children(out, typed.bounds);
}
inline bool is_compound(const WherePredicate&) {
  return false;
}

// Types.

inline bool is_compound(const Type& type) {
  // A kind not named here counts as not compound, and the compiler does not ask for it: a new kind
  // with an operator or keyword has to be added by hand, unlike in shape(), where a missing branch
  // stops the build.
  return holds_alternative<TypeReference>(type.kind) ||
         holds_alternative<TypePtr>(type.kind) ||
         holds_alternative<TypeBareFn>(type.kind) ||
         holds_alternative<TypeImplTrait>(type.kind) ||
         holds_alternative<TypeTraitObject>(type.kind);
}

inline void shape(tokens::TokenStream& out, const Type& type) {
  visit(
      [&out](const auto& kind) {
        using Kind = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<Kind, TypePath>) {
          if (kind.qself) shape(out, *kind.qself);
          shape(out, kind.path);
        } else if constexpr (std::is_same_v<Kind, TypeReference>) {
          emit_all(out, kind.and_token, kind.lifetime, kind.mutability);
          child(out, kind.elem);
        } else if constexpr (std::is_same_v<Kind, TypePtr>) {
          emit_all(out, kind.star, kind.const_or_mut);
          child(out, kind.elem);
        } else if constexpr (std::is_same_v<Kind, TypeSlice>) {
          in_group(out, kind.bracket, [&](tokens::TokenStream& inner) { child(inner, kind.elem); });
        } else if constexpr (std::is_same_v<Kind, TypeArray>) {
          in_group(out, kind.bracket, [&](tokens::TokenStream& inner) {
            child(inner, kind.elem);
            emit(inner, kind.semi);
            child(inner, kind.len);
          });
        } else if constexpr (std::is_same_v<Kind, TypeTuple>) {
          in_group(out, kind.paren,
                   [&](tokens::TokenStream& inner) { children(inner, kind.elems); });
        } else if constexpr (std::is_same_v<Kind, TypeParen>) {
          in_group(out, kind.paren, [&](tokens::TokenStream& inner) { child(inner, kind.elem); });
        } else if constexpr (std::is_same_v<Kind, TypeGroup>) {
          in_group(out, kind.group, [&](tokens::TokenStream& inner) { child(inner, kind.elem); });
        } else if constexpr (std::is_same_v<Kind, TypeBareFn>) {
          emit_all(out, kind.lifetimes, kind.unsafety);
          if (kind.abi) emit_all(out, kind.abi->extern_token, kind.abi->name);
          emit(out, kind.fn_token);
          in_group(out, kind.paren, [&](tokens::TokenStream& inner) {
            for (const auto& pair : kind.inputs) {
              emit(inner, pair.value.attrs);
              if (pair.value.name) emit_all(inner, pair.value.name->first, pair.value.name->second);
              child(inner, pair.value.type);
              emit(inner, pair.punct);
            }
            // The variadic part comes after the listed parameters, in the order of the tokens, and
            // its comma belongs to it rather than to the list.
            if (kind.variadic) {
              emit(inner, kind.variadic->attrs);
              if (kind.variadic->name)
                emit_all(inner, kind.variadic->name->first, kind.variadic->name->second);
              for (const auto& dot : kind.variadic->dots)
                emit(inner, dot);
              emit(inner, kind.variadic->comma);
            }
          });
          if (kind.output) {
            emit(out, kind.output->arrow);
            child(out, kind.output->type);
          }
        } else if constexpr (std::is_same_v<Kind, TypeImplTrait>) {
          emit(out, kind.impl_token);
          // The `+` signs are the separators of this list, so a bound wrongly read into a result
          // type would show up inside the parentheses of the bound before it and not after them.
          children(out, kind.bounds);
        } else if constexpr (std::is_same_v<Kind, TypeTraitObject>) {
          emit(out, kind.dyn_token);
          children(out, kind.bounds);
        } else if constexpr (std::is_same_v<Kind, TypeNever>) {
          emit(out, kind.bang);
        } else if constexpr (std::is_same_v<Kind, TypeInfer>) {
          emit(out, kind.underscore);
        } else {
          // Reached by TypeMacro alone; a kind added to the variant without a branch above fails
          // to compile here instead of printing a wrong shape.
          static_assert(std::is_same_v<Kind, TypeMacro>, "every type kind has its shape");
          emit(out, kind.mac);
        }
      },
      type.kind);
}

// Expressions, patterns and statements. Compound as well: assignments, ranges, `let`, closures,
// `break`/`return` with a value, struct literals, `.await`, and the expressions that begin with
// a keyword or a label (`if`, `match`, loops, `unsafe`/`const`/`async` blocks); among patterns,
// alternatives, ranges, references and bindings with `ref`, `mut` or `@`.

inline bool is_compound(const Expr& expr) {
  // The last branch works by exclusion, so kinds that are not listed there are compound, among
  // them calls, fields and indexing: `a.b.c` shows as `(a.b).c`.
  return visit(
      [](const auto& boxed) {
        const auto& kind = unboxed(boxed);
        using Kind = std::decay_t<decltype(kind)>;
        // A bare `{ ... }` is bounded by its own braces, while `unsafe { ... }` or a labelled
        // block begins with another token and is bracketed.
        if constexpr (std::is_same_v<Kind, ExprBlock>)
          return kind.label.has_value() || kind.keyword.has_value();
        else if constexpr (std::is_same_v<Kind, ExprBreak> || std::is_same_v<Kind, ExprReturn>)
          return kind.expr.has_value();
        else
          return !(std::is_same_v<Kind, ExprLit> || std::is_same_v<Kind, ExprPath> ||
                   std::is_same_v<Kind, ExprParen> || std::is_same_v<Kind, ExprTuple> ||
                   std::is_same_v<Kind, ExprArray> || std::is_same_v<Kind, ExprRepeat> ||
                   std::is_same_v<Kind, ExprGroup> || std::is_same_v<Kind, ExprMacro> ||
                   std::is_same_v<Kind, ExprInfer> || std::is_same_v<Kind, ExprContinue>);
      },
      expr.kind);
}

inline void shape_label(tokens::TokenStream& out, const std::optional<Label>& label) {
  // The label of a block or loop comes with its colon; `break` and `continue` hold theirs as a
  // field that emit writes directly.
  if (label) emit_all(out, label->name, label->colon);
}

inline void shape(tokens::TokenStream& out, const Expr& expr) {
  visit(
      [&out](const auto& boxed) {
        const auto& kind = unboxed(boxed);
        using Kind = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<Kind, ExprPath>) {
          if (kind.qself) shape(out, **kind.qself);
          shape(out, kind.path);
        } else if constexpr (std::is_same_v<Kind, ExprUnary>) {
          emit(out, kind.op);
          child(out, kind.operand);
        } else if constexpr (std::is_same_v<Kind, ExprReference>) {
          emit_all(out, kind.and_token, kind.raw, kind.mutability);
          child(out, kind.operand);
        } else if constexpr (std::is_same_v<Kind, ExprBinary> ||
                             std::is_same_v<Kind, ExprAssign>) {
          // With both sides as children, associativity is visible: `a - b - c` gives `(a - b) -
          // c`, and `a = b = c` gives `a = (b = c)`.
          child(out, kind.left);
          emit(out, kind.op);
          child(out, kind.right);
        } else if constexpr (std::is_same_v<Kind, ExprRange>) {
          // Either end may be missing: `..` alone writes the limits and nothing else, and `a +
          // 1..` gives `(a + 1)..`.
          if (kind.start) child(out, *kind.start);
          emit(out, kind.limits);
          if (kind.end) child(out, *kind.end);
        } else if constexpr (std::is_same_v<Kind, ExprCast>) {
          child(out, kind.expr);
          emit(out, kind.as_token);
          child(out, kind.type);
        } else if constexpr (std::is_same_v<Kind, ExprCall>) {
          // A called expression that is itself a call is bracketed, `f(a)(b)` giving `(f(a))(b)`,
          // so a chain reads from the inside out.
          child(out, kind.func);
          in_group(out, kind.paren,
                   [&](tokens::TokenStream& inner) { children(inner, kind.args); });
        } else if constexpr (std::is_same_v<Kind, ExprMethodCall>) {
          child(out, kind.receiver);
          emit_all(out, kind.dot, kind.method);
          if (kind.turbofish) shape(out, **kind.turbofish);
          in_group(out, kind.paren,
                   [&](tokens::TokenStream& inner) { children(inner, kind.args); });
        } else if constexpr (std::is_same_v<Kind, ExprField>) {
          child(out, kind.base);
          emit_all(out, kind.dot, kind.member);
        } else if constexpr (std::is_same_v<Kind, ExprAwait>) {
          child(out, kind.base);
          emit_all(out, kind.dot, kind.await_token);
        } else if constexpr (std::is_same_v<Kind, ExprIndex>) {
          child(out, kind.expr);
          in_group(out, kind.bracket,
                   [&](tokens::TokenStream& inner) { child(inner, kind.index); });
        } else if constexpr (std::is_same_v<Kind, ExprTry>) {
          // `!a?` gives `!(a?)` and `a.b?` gives `(a.b)?`, so the reach of `?` can be read off.
          child(out, kind.expr);
          emit(out, kind.question);
        } else if constexpr (std::is_same_v<Kind, ExprParen>) {
          // The outer pair is from the source and child() adds an inner one when needed: `(a + b)`
          // shows as `((a + b))`, while `(a)` stays `(a)`.
          in_group(out, kind.paren, [&](tokens::TokenStream& inner) { child(inner, kind.expr); });
        } else if constexpr (std::is_same_v<Kind, ExprGroup>) {
          in_group(out, kind.group, [&](tokens::TokenStream& inner) { child(inner, kind.expr); });
        } else if constexpr (std::is_same_v<Kind, ExprTuple>) {
          in_group(out, kind.paren,
                   [&](tokens::TokenStream& inner) { children(inner, kind.elems); });
        } else if constexpr (std::is_same_v<Kind, ExprArray>) {
          in_group(out, kind.bracket,
                   [&](tokens::TokenStream& inner) { children(inner, kind.elems); });
        } else if constexpr (std::is_same_v<Kind, ExprRepeat>) {
          in_group(out, kind.bracket, [&](tokens::TokenStream& inner) {
            child(inner, kind.expr);
            emit(inner, kind.semi);
            child(inner, kind.len);
          });
        } else if constexpr (std::is_same_v<Kind, ExprLit>) {
          emit(out, kind.token);
        } else if constexpr (std::is_same_v<Kind, ExprBlock>) {
          shape_label(out, kind.label);
          emit_all(out, kind.keyword, kind.move_token);
          // Written with shape() rather than child(): a Block gets its braces from in_group, and
          // there is no is_compound for it.
          shape(out, kind.block);
        } else if constexpr (std::is_same_v<Kind, ExprIf>) {
          emit(out, kind.if_token);
          // `if a == b {}` gives `if (a == b) {}`; a `let` condition is bracketed as a whole, as
          // in `if (let p = e) {}`.
          child(out, kind.cond);
          shape(out, kind.then_branch);
          emit(out, kind.else_token);
          // Written through shape(), so an `else if` chain stays flat and does not nest a pair of
          // parentheses for each link.
          if (kind.else_branch) shape(out, **kind.else_branch);
        } else if constexpr (std::is_same_v<Kind, ExprLet>) {
          emit(out, kind.let_token);
          child(out, kind.pat);
          emit(out, kind.eq);
          child(out, kind.expr);
        } else if constexpr (std::is_same_v<Kind, ExprMatch>) {
          emit(out, kind.match_token);
          child(out, kind.expr);
          in_group(out, kind.brace, [&](tokens::TokenStream& inner) {
            // Arms have no shape overload, so their parts are written here in token order;
            // pattern, guard and body are children, and a missing guard or comma writes nothing.
            // `x if a > b => c + d,` gives `x if (a > b) => (c + d),`.
            for (const Arm& arm : kind.arms) {
              emit(inner, arm.attrs);
              child(inner, arm.pat);
              emit(inner, arm.if_token);
              if (arm.guard) child(inner, *arm.guard);
              emit_all(inner, arm.arrow.eq, arm.arrow.gt);
              child(inner, arm.body);
              emit(inner, arm.comma);
            }
          });
        } else if constexpr (std::is_same_v<Kind, ExprLoop>) {
          shape_label(out, kind.label);
          emit(out, kind.loop_token);
          shape(out, kind.body);
        } else if constexpr (std::is_same_v<Kind, ExprWhile>) {
          shape_label(out, kind.label);
          emit(out, kind.while_token);
          child(out, kind.cond);
          shape(out, kind.body);
        } else if constexpr (std::is_same_v<Kind, ExprForLoop>) {
          shape_label(out, kind.label);
          emit(out, kind.for_token);
          child(out, kind.pat);
          emit(out, kind.in_token);
          child(out, kind.expr);
          shape(out, kind.body);
        } else if constexpr (std::is_same_v<Kind, ExprBreak>) {
          emit_all(out, kind.break_token, kind.label);
          if (kind.expr) child(out, *kind.expr);
        } else if constexpr (std::is_same_v<Kind, ExprContinue>) {
          emit_all(out, kind.continue_token, kind.label);
        } else if constexpr (std::is_same_v<Kind, ExprReturn>) {
          emit(out, kind.return_token);
          // `return a + b` gives `return (a + b)`; a bare `return` writes its keyword alone and
          // stays unbracketed inside other nodes.
          if (kind.expr) child(out, *kind.expr);
        } else if constexpr (std::is_same_v<Kind, ExprStruct>) {
          if (kind.qself) shape(out, *kind.qself);
          shape(out, kind.path);
          in_group(out, kind.brace, [&](tokens::TokenStream& inner) {
            for (const auto& pair : kind.fields) {
              emit_all(inner, pair.value.attrs, pair.value.member, pair.value.colon);
              // Shorthand fields such as `S { a }` have no expression; what emit_all wrote is then
              // the whole field.
              if (pair.value.expr) child(inner, *pair.value.expr);
              emit(inner, pair.punct);
            }
            emit(inner, kind.dot2);
            if (kind.rest) child(inner, *kind.rest);
          });
        } else if constexpr (std::is_same_v<Kind, ExprClosure>) {
          emit_all(out, kind.async_token, kind.move_token, kind.or1);
          // The parameters stand between two bars, which are puncts and not a group. `|&x, y| x +
          // y` gives `|(&x), y| (x + y)`.
          for (const auto& pair : kind.inputs) {
            emit(out, pair.value.attrs);
            child(out, pair.value.pat);
            emit(out, pair.value.colon);
            if (pair.value.type) child(out, *pair.value.type);
            emit(out, pair.punct);
          }
          emit(out, kind.or2);
          if (kind.output) {
            emit(out, kind.output->arrow);
            child(out, kind.output->type);
          }
          child(out, kind.body);
        } else if constexpr (std::is_same_v<Kind, ExprInfer>) {
          emit(out, kind.underscore);
        } else if constexpr (std::is_same_v<Kind, ExprAttributed>) {
          emit(out, kind.attrs);
          child(out, kind.expr);
        } else {
          static_assert(std::is_same_v<Kind, ExprMacro>, "every expression kind has its shape");
          emit(out, kind.mac);
        }
      },
      expr.kind);
}

inline bool is_compound(const Pat& pat) {
  // A plain `x` is not compound; `ref x`, `mut x` and `x @ p` are. Kinds not tested in this
  // function answer false, struct and tuple patterns because their delimiters already bound them.
  if (const auto* ident = get_if<PatIdent>(&pat.kind))
    return ident->by_ref || ident->mutability || ident->subpat;
  return holds_alternative<PatOr>(pat.kind) || holds_alternative<PatRange>(pat.kind) ||
         holds_alternative<PatReference>(pat.kind);
}

inline void shape(tokens::TokenStream& out, const Pat& pat) {
  visit(
      [&out](const auto& boxed) {
        const auto& kind = unboxed(boxed);
        using Kind = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<Kind, PatIdent>) {
          emit_all(out, kind.by_ref, kind.mutability, kind.ident, kind.at);
          if (kind.subpat) child(out, *kind.subpat);
        } else if constexpr (std::is_same_v<Kind, PatExpr>) {
          // The one pair of parentheses comes from here, as PatExpr itself is not compound; a
          // compound expression is therefore bracketed even when the pattern is the node at the
          // top.
          child(out, kind.expr);
        } else if constexpr (std::is_same_v<Kind, PatRange>) {
          if (kind.start) child(out, *kind.start);
          emit(out, kind.limits);
          if (kind.end) child(out, *kind.end);
        } else if constexpr (std::is_same_v<Kind, PatTupleStruct>) {
          if (kind.qself) shape(out, *kind.qself);
          shape(out, kind.path);
          in_group(out, kind.paren,
                   [&](tokens::TokenStream& inner) { children(inner, kind.elems); });
        } else if constexpr (std::is_same_v<Kind, PatStruct>) {
          if (kind.qself) shape(out, *kind.qself);
          shape(out, kind.path);
          in_group(out, kind.brace, [&](tokens::TokenStream& inner) {
            for (const auto& pair : kind.fields) {
              emit_all(inner, pair.value.attrs, pair.value.member, pair.value.colon);
              child(inner, pair.value.pat);
              emit(inner, pair.punct);
            }
            if (kind.rest) emit_all(inner, kind.rest->attrs, kind.rest->dots);
          });
        } else if constexpr (std::is_same_v<Kind, PatTuple>) {
          in_group(out, kind.paren,
                   [&](tokens::TokenStream& inner) { children(inner, kind.elems); });
        } else if constexpr (std::is_same_v<Kind, PatSlice>) {
          in_group(out, kind.bracket,
                   [&](tokens::TokenStream& inner) { children(inner, kind.elems); });
        } else if constexpr (std::is_same_v<Kind, PatParen>) {
          in_group(out, kind.paren, [&](tokens::TokenStream& inner) { child(inner, kind.pat); });
        } else if constexpr (std::is_same_v<Kind, PatGroup>) {
          in_group(out, kind.group, [&](tokens::TokenStream& inner) { child(inner, kind.pat); });
        } else if constexpr (std::is_same_v<Kind, PatReference>) {
          emit_all(out, kind.and_token, kind.mutability);
          child(out, kind.pat);
        } else if constexpr (std::is_same_v<Kind, PatOr>) {
          emit(out, kind.leading_vert);
          // `&a | b` gives `(&a) | b`; a `|` taken into the reference would show as `&(a | b)`.
          children(out, kind.cases);
        } else if constexpr (std::is_same_v<Kind, PatRest>) {
          emit_all(out, kind.attrs, kind.dots);
        } else if constexpr (std::is_same_v<Kind, PatWild>) {
          emit(out, kind.underscore);
        } else {
          static_assert(std::is_same_v<Kind, PatMacro>, "every pattern kind has its shape");
          emit(out, kind.mac);
        }
      },
      pat.kind);
}

// A block: each statement's expression as a child, so that a test sees where statements end.
inline void shape(tokens::TokenStream& out, const Block& block) {
  in_group(out, block.brace, [&](tokens::TokenStream& inner) {
    for (const auto& attr : block.attrs)
      emit_all(inner, attr.pound, attr.bang, attr.bracket);
    for (const Stmt& stmt : block.stmts) {
      if (const auto* local = get_if<Local>(&stmt.kind)) {
        emit_all(inner, local->attrs, local->let_token);
        child(inner, local->pat);
        emit(inner, local->colon);
        if (local->type) child(inner, *local->type);
        if (local->init) {
          emit(inner, local->init->eq);
          child(inner, local->init->expr);
          emit(inner, local->init->else_token);
          // What follows the `else` of a `let` is an expression here; a plain block is not
          // compound and so stays bare.
          if (local->init->diverge) child(inner, *local->init->diverge);
        }
        emit(inner, local->semi);
      } else if (const auto* expr = get_if<StmtExpr>(&stmt.kind)) {
        emit(inner, expr->attrs);
        // The parentheses mark where one statement ends: `if a {} -1` read as two statements gives
        // `(if a {}) (-1)`, read as one subtraction `((if a {}) - 1)`.
        child(inner, expr->expr);
        emit(inner, expr->semi);
      } else {
        // The other statement kinds are emitted as their tokens, with no parentheses added inside
        // them.
        emit(inner, stmt);
      }
    }
  });
}

// Texts to compare: spans at the call site and every punct alone, as dump() writes them.

inline void normalize(tokens::TokenStream& stream) {
  // In `&&T` the first `&` touches the second, while in its shape `&(&T)` a parenthesis stands
  // between them, so spacing cannot be compared; spans differ because the two texts place their
  // tokens at other offsets. The contents of groups need the same treatment, hence the recursion.
  for (auto& tree : stream.trees) {
    tree.set_span(tokens::Span::call_site());
    if (auto* punct = get_if<tokens::Punct>(&tree.value))
      punct->spacing = tokens::Spacing::Alone;
    if (auto* group = tree.group()) normalize(group->stream);
  }
}

template <class Node>
std::string shape_text(const Node& node) {
  tokens::TokenStream out;
  shape(out, node);
  normalize(out);
  return dump(out);
}

inline std::string token_text(std::string_view text) {
  // The text is lexed and not parsed, so parentheses in an expected shape count exactly as
  // written, and a wrong grouping in it is not corrected.
  tokens::TokenStream stream = lex_text(text);
  normalize(stream);
  return dump(stream);
}

// A text and its expected shape, for a table of cases.
struct ShapeCase {
  std::string_view text;
  std::string_view shape;
};

// gtest finds this by argument-dependent lookup when it prints a parameter, so a failing case is
// named by its source text.
inline void PrintTo(const ShapeCase& shape_case, std::ostream* out) {
  *out << shape_case.text;
}

// Parses `text` as a Node, checks that it prints back its own tokens, spans included, and that
// its shape is `expected`.
template <class Node>
void expect_shape(const ShapeCase& expected) {
  const tokens::TokenStream tokens = lex_text(expected.text);
  auto result = parse<Node>(tokens);
  // ASSERT_TRUE returns from this helper only, which is why the helper returns void; a caller goes
  // on after a failed parse.
  ASSERT_TRUE(holds_alternative<Node>(result))
      << expected.text << ": " << get<ParseError>(result).message();
  const Node& node = get<Node>(result);
  tokens::TokenStream printed;
  to_tokens(node, printed);
  // Compared before any normalizing, so a token with a changed span fails here, while the shape
  // comparison below ignores spans.
  EXPECT_EQ(printed, tokens) << expected.text << "\nprinted: " << dump(printed);
  EXPECT_EQ(shape_text(node), token_text(expected.shape)) << expected.text;
}

} // namespace velk::syntax::testing
