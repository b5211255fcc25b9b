#pragma once

#include "platform/base/one_of.hpp"
#include "platform/syntax/attributes.hpp"
#include "platform/syntax/box.hpp"
#include "platform/syntax/path.hpp"
#include "platform/syntax/types.hpp"

#include <optional>
#include <vector>

namespace velk::syntax {

// The expressions a derive input can hold: discriminants, array lengths, const generic
// arguments and defaults. Any expression can stand there inside a block, so this is the whole
// expression grammar, with the patterns and statements it contains. An item inside a block is
// kept as its tokens.

struct Expr;
struct Pat;
struct Stmt;

// `{ ... }`: inner attributes, then statements; the last may be an expression without `;`.
struct InnerAttribute {
  tokens::Punct pound;
  tokens::Punct bang;
  tokens::Group bracket;
};
struct Block {
  Delimiters brace;
  std::vector<InnerAttribute> attrs;
  std::vector<Stmt> stmts;
};

// `'a:` before a loop or a block.
struct Label {
  Lifetime name;
  tokens::Punct colon;
};

// A literal, or `true` / `false`.
struct ExprLit {
  tokens::TokenTree token;
};
// A qualified self type is rare and large, so it is boxed: a path is the commonest expression.
struct ExprPath {
  std::optional<Box<QSelf>> qself;
  Path path;
};
// `-x`, `!x`, `*x`.
struct ExprUnary {
  tokens::Punct op;
  Box<Expr> operand;
};
// `&x`, `&mut x`, `&raw const x`, `&raw mut x`.
struct ExprReference {
  tokens::Punct and_token;
  std::optional<tokens::Ident> raw;
  std::optional<tokens::Ident> mutability; // `mut`, or `const` after `raw`
  Box<Expr> operand;
};
// The operator's characters, joint but for the last.
struct ExprBinary {
  Box<Expr> left;
  std::vector<tokens::Punct> op;
  Box<Expr> right;
};
// `a = b` and the compound forms `a += b`, `a <<= b`...: the operator's characters as above.
struct ExprAssign {
  Box<Expr> left;
  std::vector<tokens::Punct> op;
  Box<Expr> right;
};
// `a..b`, `a..`, `..b`, `..`, `a..=b`, `..=b`.
struct ExprRange {
  std::optional<Box<Expr>> start;
  std::vector<tokens::Punct> limits;
  std::optional<Box<Expr>> end;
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
struct ExprAwait {
  Box<Expr> base;
  tokens::Punct dot;
  tokens::Ident await_token;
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
// `{ ... }`, `'a: { ... }`, `unsafe { ... }`, `const { ... }`, `async { ... }`,
// `async move { ... }`.
struct ExprBlock {
  std::optional<Label> label;
  std::optional<tokens::Ident> keyword;
  std::optional<tokens::Ident> move_token;
  Block block;
};
struct ExprIf {
  tokens::Ident if_token;
  Box<Expr> cond;
  Block then_branch;
  // `else` and a block or another `if`.
  std::optional<tokens::Ident> else_token;
  std::optional<Box<Expr>> else_branch;
};
// `let P = e` in a condition.
struct ExprLet {
  tokens::Ident let_token;
  Box<Pat> pat;
  tokens::Punct eq;
  Box<Expr> expr;
};
struct FatArrow {
  tokens::Punct eq;
  tokens::Punct gt;
};
struct Arm {
  std::vector<Attribute> attrs;
  Box<Pat> pat;
  std::optional<tokens::Ident> if_token;
  std::optional<Box<Expr>> guard;
  FatArrow arrow;
  Box<Expr> body;
  std::optional<tokens::Punct> comma;
};
struct ExprMatch {
  tokens::Ident match_token;
  Box<Expr> expr;
  Delimiters brace;
  std::vector<InnerAttribute> attrs;
  std::vector<Arm> arms;
};
struct ExprLoop {
  std::optional<Label> label;
  tokens::Ident loop_token;
  Block body;
};
struct ExprWhile {
  std::optional<Label> label;
  tokens::Ident while_token;
  Box<Expr> cond;
  Block body;
};
struct ExprForLoop {
  std::optional<Label> label;
  tokens::Ident for_token;
  Box<Pat> pat;
  tokens::Ident in_token;
  Box<Expr> expr;
  Block body;
};
struct ExprBreak {
  tokens::Ident break_token;
  std::optional<Lifetime> label;
  std::optional<Box<Expr>> expr;
};
struct ExprContinue {
  tokens::Ident continue_token;
  std::optional<Lifetime> label;
};
struct ExprReturn {
  tokens::Ident return_token;
  std::optional<Box<Expr>> expr;
};
// `name: value`, `0: value`, or the shorthand `name`.
struct FieldValue {
  std::vector<Attribute> attrs;
  tokens::TokenTree member;
  std::optional<tokens::Punct> colon;
  std::optional<Box<Expr>> expr;
};
// `Path { fields, ..base }`.
struct ExprStruct {
  std::optional<QSelf> qself;
  Path path;
  Delimiters brace;
  Punctuated<FieldValue, tokens::Punct> fields;
  std::vector<tokens::Punct> dot2; // `..`, or empty
  std::optional<Box<Expr>> rest;
};
struct ClosureParam {
  std::vector<Attribute> attrs;
  Box<Pat> pat;
  std::optional<tokens::Punct> colon;
  std::optional<Box<Type>> type;
};
// `async move |a, b: T| -> R { ... }`: `||` is its two bars.
struct ExprClosure {
  std::optional<tokens::Ident> async_token;
  std::optional<tokens::Ident> move_token;
  tokens::Punct or1;
  Punctuated<ClosureParam, tokens::Punct> inputs;
  tokens::Punct or2;
  std::optional<ReturnType> output;
  Box<Expr> body;
};
// `_` as the target of a destructuring assignment.
struct ExprInfer {
  tokens::Ident underscore;
};
// An expression the compiler hands over in an invisible group (a macro's `$e:expr`).
struct ExprGroup {
  Delimiters group;
  Box<Expr> expr;
};
struct ExprMacro {
  Macro mac;
};
// Outer attributes on an expression: `#[allow(x)] a`.
struct ExprAttributed {
  std::vector<Attribute> attrs;
  Box<Expr> expr;
};

// The larger kinds are boxed, so that an expression, which the parser holds on its stack at
// every level of nesting, stays small; unboxed(kind) reads any kind alike.
struct Expr {
  base::OneOf<ExprLit, ExprPath, ExprUnary, ExprReference, ExprBinary, ExprAssign, ExprRange,
               ExprCast, ExprCall, ExprMethodCall, ExprField, ExprAwait, ExprIndex, ExprTry,
               ExprParen, ExprTuple, ExprArray, ExprRepeat, Box<ExprBlock>, Box<ExprIf>,
               Box<ExprLet>, Box<ExprMatch>, Box<ExprLoop>, Box<ExprWhile>, Box<ExprForLoop>,
               Box<ExprBreak>, ExprContinue, ExprReturn, Box<ExprStruct>, Box<ExprClosure>,
               ExprInfer, ExprGroup, ExprMacro, ExprAttributed>
      kind;
};

template <class T>
const T& unboxed(const T& node) {
  return node;
}
template <class T>
const T& unboxed(const Box<T>& node) {
  return *node;
}

// Patterns.

// `_`.
struct PatWild {
  tokens::Ident underscore;
};
// `..` in a tuple, slice or struct pattern.
struct PatRest {
  std::vector<Attribute> attrs;
  std::vector<tokens::Punct> dots;
};
// `ref mut name @ subpattern`.
struct PatIdent {
  std::optional<tokens::Ident> by_ref;
  std::optional<tokens::Ident> mutability;
  tokens::Ident ident;
  std::optional<tokens::Punct> at;
  std::optional<Box<Pat>> subpat;
};
// A literal, a negated literal, a path or a const block standing as a pattern.
struct PatExpr {
  Box<Expr> expr;
};
// `a..=b`, `a..b`, `a..`, `..=b`, and the old `a...b`.
struct PatRange {
  std::optional<Box<Expr>> start;
  std::vector<tokens::Punct> limits;
  std::optional<Box<Expr>> end;
};
struct PatTupleStruct {
  std::optional<QSelf> qself;
  Path path;
  Delimiters paren;
  Punctuated<Pat, tokens::Punct> elems;
};
// `name: pattern`, `0: pattern`, or the shorthand `ref mut name`.
struct FieldPat {
  std::vector<Attribute> attrs;
  std::optional<tokens::TokenTree> member;
  std::optional<tokens::Punct> colon;
  Box<Pat> pat;
};
struct PatStruct {
  std::optional<QSelf> qself;
  Path path;
  Delimiters brace;
  Punctuated<FieldPat, tokens::Punct> fields;
  std::optional<PatRest> rest;
};
struct PatTuple {
  Delimiters paren;
  Punctuated<Pat, tokens::Punct> elems;
};
struct PatParen {
  Delimiters paren;
  Box<Pat> pat;
};
struct PatSlice {
  Delimiters bracket;
  Punctuated<Pat, tokens::Punct> elems;
};
struct PatReference {
  tokens::Punct and_token;
  std::optional<tokens::Ident> mutability;
  Box<Pat> pat;
};
// `A | B`, with an optional leading `|`.
struct PatOr {
  std::optional<tokens::Punct> leading_vert;
  Punctuated<Pat, tokens::Punct> cases;
};
struct PatMacro {
  Macro mac;
};
// A pattern the compiler hands over in an invisible group (a macro's `$p:pat`).
struct PatGroup {
  Delimiters group;
  Box<Pat> pat;
};

struct Pat {
  base::OneOf<PatWild, PatRest, PatIdent, PatExpr, PatRange, Box<PatTupleStruct>, Box<PatStruct>,
               PatTuple, PatParen, PatSlice, PatReference, PatOr, PatMacro, PatGroup>
      kind;
};

// Statements.

struct LocalInit {
  tokens::Punct eq;
  Box<Expr> expr;
  // `else { ... }` of a let-else.
  std::optional<tokens::Ident> else_token;
  std::optional<Box<Expr>> diverge;
};
struct Local {
  std::vector<Attribute> attrs;
  tokens::Ident let_token;
  Box<Pat> pat;
  std::optional<tokens::Punct> colon;
  std::optional<Box<Type>> type;
  std::optional<LocalInit> init;
  tokens::Punct semi;
};
// An item inside a block, kept as its tokens, attributes included.
struct StmtItem {
  std::vector<tokens::TokenTree> tokens;
};
// An expression, with its `;` unless it is the block's value or ends in a block.
struct StmtExpr {
  std::vector<Attribute> attrs;
  Expr expr;
  std::optional<tokens::Punct> semi;
};
// A lone `;`.
struct StmtEmpty {
  tokens::Punct semi;
};

struct Stmt {
  base::OneOf<Local, StmtItem, StmtExpr, StmtEmpty> kind;
};

void to_tokens(const Expr& expr, tokens::TokenStream& out);
void to_tokens(const Pat& pat, tokens::TokenStream& out);
void to_tokens(const Stmt& stmt, tokens::TokenStream& out);
void to_tokens(const Block& block, tokens::TokenStream& out);

Expr parse_expr(Parser& parser);
// A pattern where alternatives may stand: `A | B`.
Pat parse_pat(Parser& parser);
// What stands as a const generic argument without braces: a literal, a negated literal,
// `true`/`false`, a block, or a macro's literal, block or expression fragment.
bool peek_const_argument(Parser& parser);
// A const generic argument or default: those, or a path.
Expr parse_const_argument(Parser& parser);

Expr parse_node(Parser& parser, std::type_identity<Expr>);
Pat parse_node(Parser& parser, std::type_identity<Pat>);

} // namespace velk::syntax
