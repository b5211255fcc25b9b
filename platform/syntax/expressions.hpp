#pragma once

#include "platform/syntax/box.hpp"
#include "platform/syntax/path.hpp"
#include "platform/syntax/types.hpp"

#include <optional>
#include <variant>
#include <vector>

namespace velk::syntax {

// The expressions a derive input can hold: discriminants, array lengths, const generic
// arguments and defaults. A block is kept whole as its brace group.

// A literal, or `true` / `false`.
struct ExprLit {
  tokens::TokenTree token;
};
struct ExprPath {
  std::optional<QSelf> qself;
  Path path;
};
// `-x`, `!x`, `*x`.
struct ExprUnary {
  tokens::Punct op;
  Box<Expr> operand;
};
struct ExprReference {
  tokens::Punct and_token;
  std::optional<tokens::Ident> mutability;
  Box<Expr> operand;
};
// The operator's characters, joint but for the last.
struct ExprBinary {
  Box<Expr> left;
  std::vector<tokens::Punct> op;
  Box<Expr> right;
};
struct ExprCast {
  Box<Expr> expr;
  tokens::Ident as_token;
  Box<Type> type;
};
struct ExprCall {
  Box<Expr> func;
  Delimiters paren;
  Punctuated<Expr, tokens::Punct> args;
};
struct ExprMethodCall {
  Box<Expr> receiver;
  tokens::Punct dot;
  tokens::Ident method;
  std::optional<Box<AngleBracketedArgs>> turbofish;
  Delimiters paren;
  Punctuated<Expr, tokens::Punct> args;
};
// `x.name` or `x.0`.
struct ExprField {
  Box<Expr> base;
  tokens::Punct dot;
  tokens::TokenTree member;
};
struct ExprIndex {
  Box<Expr> expr;
  Delimiters bracket;
  Box<Expr> index;
};
struct ExprTry {
  Box<Expr> expr;
  tokens::Punct question;
};
struct ExprParen {
  Delimiters paren;
  Box<Expr> expr;
};
struct ExprTuple {
  Delimiters paren;
  Punctuated<Expr, tokens::Punct> elems;
};
struct ExprArray {
  Delimiters bracket;
  Punctuated<Expr, tokens::Punct> elems;
};
// `[x; N]`.
struct ExprRepeat {
  Delimiters bracket;
  Box<Expr> expr;
  tokens::Punct semi;
  Box<Expr> len;
};
// `{ ... }`, `unsafe { ... }`, `const { ... }`.
struct ExprBlock {
  std::optional<tokens::Ident> keyword;
  tokens::Group block;
};
// An expression the compiler hands over in an invisible group (a macro's `$e:expr`).
struct ExprGroup {
  Delimiters group;
  Box<Expr> expr;
};
struct ExprMacro {
  Macro mac;
};

struct Expr {
  std::variant<ExprLit, ExprPath, ExprUnary, ExprReference, ExprBinary, ExprCast, ExprCall,
               ExprMethodCall, ExprField, ExprIndex, ExprTry, ExprParen, ExprTuple, ExprArray,
               ExprRepeat, ExprBlock, ExprGroup, ExprMacro>
      kind;
};

void to_tokens(const Expr& expr, tokens::TokenStream& out);

Expr parse_expr(Parser& parser);
// What stands as a const generic argument or default without braces: a literal, a negated
// literal, `true`/`false` or a block.
bool peek_const_argument(Parser& parser);
Expr parse_const_argument(Parser& parser);

Expr parse_node(Parser& parser, std::type_identity<Expr>);

} // namespace velk::syntax
