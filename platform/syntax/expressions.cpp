/*
 * Parses expressions, statements, blocks and patterns from a token cursor into trees, and prints
 * those trees back token for token. An expression goes down from the loosest binding to the
 * tightest: parse_expr_in for assignment, then parse_range, parse_binary, parse_unary,
 * parse_postfix and parse_primary. A Context travels along and says whether a struct literal is
 * allowed and whether a leading block ends the expression. Look-ahead functions decide before
 * anything is taken, and a failure is thrown as a ParseError. Recursion is bounded by depth guards
 * and loops by max_chain. Printing visits the kind of a node and writes its parts in source order.
 */
#include "platform/syntax/expressions.hpp"

#include "platform/syntax/parse_lists.hpp"
#include "platform/syntax/print.hpp"

namespace velk::syntax {

using tokens::Delimiter;
using tokens::Group;
using tokens::Ident;
using tokens::Punct;
using tokens::TokenStream;
using tokens::TokenTree;

namespace {

// Binding strength of the binary operators, loosest first; `as` binds tighter than all of them
// and looser than the prefix operators. Ranges and assignments bind looser still and have
// functions of their own.
enum Precedence : int {
  // The values are consecutive because parse_binary_right reads its right operand at `precedence +
  // 1`, the next tighter level. A level added here must go in its place by strength.
  Or = 1,
  And,
  Compare,
  BitOr,
  BitXor,
  BitAnd,
  Shift,
  Sum,
  Product,
  // One above Product, so the right operand of `*` is read at this level and can still take an
  // `as`: `a * b as u8` is `a * (b as u8)`.
  Cast,
};

// Where an expression stands. Where a block follows the expression (the condition of `if` and
// `while`, the scrutinee of `match`, the iterator of `for`), `Path {` is not a struct literal;
// at the start of a statement or a match arm's body, an expression that ends in a block (`if`,
// `match`, a loop, a block) ends there. Both hold for the expression's outer level only: a
// group lifts them.
struct Context {
  bool no_struct = false;
  bool statement = false;

  // The context for whatever stands behind the first operand or operator. The struct literal stays
  // barred, as in `if a == b {`, where the block is still ahead. The statement rule is dropped,
  // since a `match` to the right of a `+` no longer begins the statement.
  Context operand() const { return {no_struct, false}; }
};
// The contents of parentheses, brackets and call arguments start again from `anywhere`, which is
// how a group lifts both restrictions.
constexpr Context anywhere{};
constexpr Context condition{true, false};
constexpr Context statement{false, true};

// A look-ahead result: no token has been taken when it is returned, and parse_binary_right takes
// `length` puncts afterwards.
struct BinaryOperator {
  std::size_t length; // characters, each a punct
  int precedence;
};

// The punct at `offset` is joined to a `ch` after it.
bool followed_by(const Cursor& cursor, std::size_t offset, char ch) {
  const TokenTree* token = cursor.peek(offset);
  const Punct* punct = token != nullptr ? token->punct() : nullptr;
  // Spacing separates `a && b` from `a & &b`. In the second the first `&` is not joint, so it is a
  // bitwise and whose right operand is a borrow.
  return punct != nullptr && punct->spacing == tokens::Spacing::Joint &&
         is_punct(cursor.peek(offset + 1), ch);
}

// The binary operator at the cursor, read from joint puncts; a compound assignment (`+=`,
// `<<=`...) is none.
std::optional<BinaryOperator> peek_binary_operator(const Cursor& cursor) {
  const auto* first = cursor.token();
  const Punct* punct = first != nullptr ? first->punct() : nullptr;
  if (punct == nullptr) return std::nullopt;
  auto next_is = [&](char ch) { return followed_by(cursor, 0, ch); };
  // Looks behind the operator's last character. For `<<` the length is 2, so the test is made from
  // offset 1, and `<<=` gives nothing here and is left to peek_assign_operator.
  auto unless_assign = [&](std::size_t length, int precedence) -> std::optional<BinaryOperator> {
    if (followed_by(cursor, length - 1, '=')) return std::nullopt;
    return BinaryOperator{length, precedence};
  };
  switch (punct->ch) {
  case '*':
  case '/':
  case '%':
    return unless_assign(1, Product);
  case '+':
  case '-':
    return unless_assign(1, Sum);
  case '^':
    return unless_assign(1, BitXor);
  case '<':
    // The longer forms come first, or `<<` would be read as a comparison. Once `<=` has been
    // answered, a single `<` needs no check for an `=` behind it.
    if (next_is('<')) return unless_assign(2, Shift);
    if (next_is('=')) return BinaryOperator{2, Compare};
    return BinaryOperator{1, Compare};
  case '>':
    if (next_is('>')) return unless_assign(2, Shift);
    if (next_is('=')) return BinaryOperator{2, Compare};
    return BinaryOperator{1, Compare};
  case '&':
    if (next_is('&')) return BinaryOperator{2, And};
    return unless_assign(1, BitAnd);
  case '|':
    if (next_is('|')) return BinaryOperator{2, Or};
    return unless_assign(1, BitOr);
  case '=':
    // A lone `=` is left to peek_assign_operator, and the `=>` of a match arm ends the expression
    // in front of it.
    if (next_is('=')) return BinaryOperator{2, Compare};
    return std::nullopt;
  case '!':
    if (next_is('=')) return BinaryOperator{2, Compare};
    return std::nullopt;
  default:
    return std::nullopt;
  }
}

// The length of the assignment operator at the cursor (`=`, `+=`, `<<=`...), or 0.
std::size_t peek_assign_operator(const Cursor& cursor) {
  const auto* first = cursor.token();
  const Punct* punct = first != nullptr ? first->punct() : nullptr;
  if (punct == nullptr) return 0;
  switch (punct->ch) {
  case '=':
    // Not `==` nor `=>`.
    return followed_by(cursor, 0, '=') || followed_by(cursor, 0, '>') ? 0 : 1;
  case '+':
  case '-':
  case '*':
  case '/':
  case '%':
  case '^':
  case '&':
  case '|':
    // `&&` and `||` give 0 here, as the character behind the first is not `=`.
    return followed_by(cursor, 0, '=') ? 2 : 0;
  case '<':
  case '>':
    // Wants the same character twice and then `=`. `<=` and `>=` fail the first test and stay
    // comparisons.
    return followed_by(cursor, 0, punct->ch) && followed_by(cursor, 1, '=') ? 3 : 0;
  default:
    return 0;
  }
}

// `..` or `..=` (2 or 3 characters), or the old `...` of range patterns; 0 elsewhere.
std::size_t peek_range_limits(const Cursor& cursor, bool in_pattern) {
  if (!is_joint_punct(cursor.token(), '.') || !is_punct(cursor.peek(1), '.')) return 0;
  // The three-character forms are tested before `..` is settled on; with a length of 2 the `=` of
  // `0..=9` would be left over in front of the end.
  if (followed_by(cursor, 1, '=')) return 3;
  if (followed_by(cursor, 1, '.')) return in_pattern ? 3 : 0;
  return 2;
}

// An operator is kept as one punct per character, so it prints back with its own spacing and
// spans. Callers pass a length they have just peeked.
std::vector<Punct> take_puncts(Parser& parser, std::size_t count) {
  std::vector<Punct> puncts;
  puncts.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    puncts.push_back(parser.take<Punct>());
  return puncts;
}

// is_keyword alone would turn down `return match x {}` or `break self`. For a keyword that is not
// in this list, can_begin_expr answers no, and the `return` in front of it ends without a value.
bool is_expression_keyword(std::string_view text) {
  return text == "if" || text == "match" || text == "loop" || text == "while" || text == "for" ||
         text == "unsafe" || text == "const" || text == "move" || text == "return" ||
         text == "break" || text == "continue" || text == "let" || text == "true" ||
         text == "false" || text == "self" || text == "Self" || text == "super" ||
         text == "crate" || text == "_";
}

// Whether the token at the cursor can begin an expression: the value of `break` and `return`
// and the end of a range are there only when it can.
bool can_begin_expr(const Cursor& cursor, Context context) {
  const TokenTree* token = cursor.token();
  if (token == nullptr) return false;
  if (token->literal() != nullptr) return true;
  // Under no_struct a brace belongs to the construct around the expression: in `for i in 0.. {}`
  // it is the loop's body and not the end of the range.
  if (const Group* group = token->group())
    return group->delimiter != Delimiter::Brace || !context.no_struct;
  if (const Ident* ident = token->ident())
    return ident->raw || !is_keyword(ident->text) || is_expression_keyword(ident->text);
  // Literals, groups and identifiers have returned above, so the token is a punct and punct() can
  // be dereferenced. The quote is the start of a lifetime, which here labels a loop or a block.
  switch (token->punct()->ch) {
  case '-':
  case '!':
  case '*':
  case '&':
  case '|':
  case '<':
  case '#':
  case '\'':
  case '.':
    return true;
  case ':':
    return is_joint_punct(token, ':') && is_punct(cursor.peek(1), ':');
  default:
    return false;
  }
}

// An expression that ends in a block: at the start of a statement it is the whole statement.
bool is_block_like(const Expr& expr) {
  return visit(
      [](const auto& boxed) {
        const auto& kind = unboxed(boxed);
        using Kind = std::decay_t<decltype(kind)>;
        // A macro call counts by its delimiter: `m! {}` can end a statement by itself, while
        // `m!()` needs a `;`. Attributes are looked through to the expression under them.
        if constexpr (std::is_same_v<Kind, ExprMacro>)
          return kind.mac.group.delimiter == Delimiter::Brace;
        else if constexpr (std::is_same_v<Kind, ExprAttributed>)
          return is_block_like(*kind.expr);
        else
          return std::is_same_v<Kind, ExprBlock> || std::is_same_v<Kind, ExprIf> ||
                 std::is_same_v<Kind, ExprMatch> || std::is_same_v<Kind, ExprLoop> ||
                 std::is_same_v<Kind, ExprWhile> || std::is_same_v<Kind, ExprForLoop>;
      },
      expr.kind);
}

// A left-leaning chain (`1 + 1 + ...`, `a.b().c()...`) is built by a loop, not by recursion,
// but printing and destroying it recurse once per link, so a chain is bounded too.
constexpr std::size_t max_chain = 4096;

// The parser recurs through parse_unary, parse_postfix, parse_primary and the function of the
// kind at hand once per level of nesting. Those keep small frames: each kind's own work is a
// function of its own (VELK_OWN_FRAME), so that its locals are on the stack only while that
// kind is read.

Expr parse_expr_in(Parser& parser, Context context);
// Declared ahead because the grammar is circular: blocks hold statements, statements hold patterns
// and expressions, and both of those can hold blocks again.
Expr parse_binary(Parser& parser, Context context, int min_precedence);
Expr parse_unary(Parser& parser, Context context);
Pat parse_pat_no_top_alt(Parser& parser);
Block parse_block(Parser& parser);

// Takes just the parser, the shape parse_terminated is given for a list element. Each element
// starts without restrictions, so the argument in `if f(S {}) {}` may be a struct literal.
Expr parse_any_expr(Parser& parser) {
  return parse_expr_in(parser, anywhere);
}

// `#![...]` at the start of a block or a match.
std::vector<InnerAttribute> parse_inner_attributes(Parser& parser) {
  std::vector<InnerAttribute> attrs;
  for (;;) {
    // The three tokens are checked before the first is taken. A `#` directly before a bracket is
    // an outer attribute and stays unread for the first statement or arm.
    const Cursor& at = parser.cursor();
    const auto* bracket = at.peek(2);
    if (!is_punct(at.token(), '#') || !is_punct(at.peek(1), '!') || bracket == nullptr ||
        bracket->group() == nullptr || bracket->group()->delimiter != Delimiter::Bracket)
      return attrs;
    Punct pound = parser.take<Punct>();
    Punct bang = parser.take<Punct>();
    attrs.push_back(InnerAttribute{pound, bang, parser.take<Group>()});
  }
}

std::optional<Label> parse_label(Parser& parser) {
  // Nothing is taken until the single colon behind the lifetime has been seen, so an empty answer
  // leaves the parser where it was.
  auto lifetime = parser.cursor().lifetime();
  if (!lifetime) return std::nullopt;
  const auto* colon = lifetime->next.token();
  if (!is_punct(colon, ':') || is_joint_punct(colon, ':')) return std::nullopt;
  Lifetime name = parser.expect_lifetime();
  return Label{std::move(name), parser.expect_punct(':')};
}

// `(a, b)` of a call; the parser at the parentheses.
Punctuated<Expr, Punct> parse_arguments(Parser& parser) {
  // enter_group moves the outer parser past the whole group and returns a parser for its contents.
  // What is left over inside has to be refused through that inner parser, hence expect_end.
  Parser inner = parser.enter_group(Delimiter::Parenthesis);
  Punctuated<Expr, Punct> args;
  parse_terminated(inner, args, separator(','), parse_any_expr);
  inner.expect_end();
  return args;
}

VELK_OWN_FRAME Expr parse_paren_contents(Parser& inner) {
  const Delimiters delimiters = inner.delimiters();
  if (inner.eof()) return {ExprTuple{delimiters, {}}};
  Box<Expr> first(parse_any_expr(inner));
  // `(a)` and `(a,)` begin alike, and what follows the first expression tells them apart: the end
  // of the group makes a parenthesised expression, anything else a tuple.
  if (inner.eof()) return {ExprParen{delimiters, std::move(first)}};
  ExprTuple tuple{delimiters, {}};
  // The first element goes in without its comma, and parse_terminated carries on from the
  // separator: for `(1, 2)` it has `, 2` left to read.
  tuple.elems.push_value(std::move(*first));
  parse_terminated(inner, tuple.elems, separator(','), parse_any_expr);
  inner.expect_end();
  return {std::move(tuple)};
}

// An array, or `[x; N]`.
VELK_OWN_FRAME Expr parse_bracket_contents(Parser& inner) {
  // Made before it is known to be an array. If a `;` follows the first element, its delimiters
  // move on to an ExprRepeat.
  ExprArray array{inner.delimiters(), {}};
  if (inner.eof()) return {std::move(array)};
  Expr first = parse_any_expr(inner);
  if (auto semi = inner.accept_punct(';')) {
    Expr len = parse_any_expr(inner);
    inner.expect_end();
    return {ExprRepeat{array.bracket, Box(std::move(first)), *semi, Box(std::move(len))}};
  }
  array.elems.push_value(std::move(first));
  parse_terminated(inner, array.elems, separator(','), parse_any_expr);
  inner.expect_end();
  return {std::move(array)};
}

// The group is kept as a node of its own, so a fragment holding `1 + 2` stays one operand in front
// of `* 3` and prints back inside its group.
VELK_OWN_FRAME Expr parse_invisible_contents(Parser& inner) {
  Box<Expr> expr(parse_any_expr(inner));
  inner.expect_end();
  return {ExprGroup{inner.delimiters(), std::move(expr)}};
}

// The parser at a group that is not a block.
VELK_OWN_FRAME Expr parse_group_expr(Parser& parser) {
  Parser inner = parser.enter_group();
  // The default case is brackets: parse_primary sends braces to parse_block_expr, and the other
  // two callers come here for invisible groups alone.
  switch (inner.delimiters().delimiter) {
  case Delimiter::None:
    return parse_invisible_contents(inner);
  case Delimiter::Parenthesis:
    return parse_paren_contents(inner);
  default:
    return parse_bracket_contents(inner);
  }
}

// `name: value`, `name` or `0: value` in a struct literal.
FieldValue parse_field_value(Parser& parser) {
  std::vector<Attribute> attrs = parse_outer_attributes(parser);
  // The member is a literal in `S { 0: x }`, the way a tuple struct's fields are named.
  TokenTree member = parser.cursor().literal() ? parser.take<TokenTree>()
                                               : TokenTree(parser.take_any_ident());
  FieldValue field{std::move(attrs), std::move(member), std::nullopt, std::nullopt};
  field.colon = parser.accept_punct(':');
  // Without a colon the field is the shorthand `S { a }`. Its expression stays empty, so that
  // printing does not write the name twice.
  if (field.colon) field.expr = Box(parse_any_expr(parser));
  return field;
}

// A struct literal's fields end at the `..` of its base, or at its closing brace.
bool at_base_expression(Parser& parser) {
  return parser.eof() || peek_range_limits(parser.cursor(), false) == 2;
}

// `{ fields, ..base }` after the path of a struct literal.
VELK_OWN_FRAME Expr parse_struct_literal(Parser& parser, std::optional<QSelf> qself, Path path) {
  Parser inner = parser.enter_group(Delimiter::Brace);
  ExprStruct literal{std::move(qself), std::move(path), inner.delimiters(), {}, {}, std::nullopt};
  parse_terminated(inner, literal.fields, separator(','), parse_field_value, at_base_expression);
  // A base is read behind an empty list or a comma, so the dots in `S { a ..b }` are not taken for
  // one; expect_end then sees to whatever is left.
  if (literal.fields.empty_or_trailing() && !inner.eof()) {
    literal.dot2 = take_puncts(inner, 2);
    // `S { a, .. }` is accepted with nothing behind the dots, and `rest` stays empty.
    if (!inner.eof()) literal.rest = Box(parse_any_expr(inner));
  }
  inner.expect_end();
  return {Box(std::move(literal))};
}

// A path that began an expression: a macro call, a struct literal, or the path.
VELK_OWN_FRAME Expr continue_path(Parser& parser, Context context, std::optional<QSelf> qself, Path path) {
  const Cursor& at = parser.cursor();
  // A joint `!` is the beginning of `!=`, so `a != b` leaves the path alone. A macro call also
  // needs a visible group directly behind the `!`, and nothing is taken before both are seen.
  if (!qself && is_punct(at.token(), '!') && !is_joint_punct(at.token(), '!')) {
    auto group = at.advance().group();
    if (group && group->value.delimiter != Delimiter::None) {
      Punct bang = parser.take<Punct>();
      return {ExprMacro{Macro{std::move(path), bang, parser.take<Group>()}}};
    }
  }
  // With no_struct set, the brace in `if x {` is left for the caller's parse_block and the path is
  // returned by itself.
  if (!context.no_struct && at.group(Delimiter::Brace))
    return parse_struct_literal(parser, std::move(qself), std::move(path));
  std::optional<Box<QSelf>> boxed;
  if (qself) boxed = Box(std::move(*qself));
  return {ExprPath{std::move(boxed), std::move(path)}};
}

VELK_OWN_FRAME Expr parse_block_expr(Parser& parser, std::optional<Label> label) {
  return {Box(ExprBlock{std::move(label), std::nullopt, std::nullopt, parse_block(parser)})};
}

VELK_OWN_FRAME Expr parse_if(Parser& parser) {
  Ident if_token = parser.expect_keyword("if");
  Box<Expr> cond(parse_expr_in(parser, condition));
  ExprIf expr{std::move(if_token), std::move(cond), parse_block(parser), std::nullopt,
              std::nullopt};
  expr.else_token = parser.accept_keyword("else");
  if (expr.else_token) {
    // parse_if calls itself here without going through parse_unary, where nesting is otherwise
    // counted, so a level is added by hand.
    if (parser.peek_keyword("if")) {
      // An `else if` chain nests one level per `if`.
      Parser::DepthGuard guard(parser);
      expr.else_branch = Box(parse_if(parser));
    } else
      expr.else_branch = Box(parse_block_expr(parser, std::nullopt));
  }
  return {Box(std::move(expr))};
}

VELK_OWN_FRAME Arm parse_arm(Parser& parser) {
  std::vector<Attribute> attrs = parse_outer_attributes(parser);
  Pat pat = parse_pat(parser);
  auto if_token = parser.accept_keyword("if");
  std::optional<Box<Expr>> guard;
  if (if_token) guard = Box(parse_any_expr(parser));
  // Both characters are checked before either is taken, so the error lies at the token that stands
  // where the arrow should be.
  if (!parser.peek_punct2('=', '>')) parser.fail_expected();
  Punct eq = parser.take<Punct>();
  FatArrow arrow{eq, parser.take<Punct>()};
  // Read in the statement context, so a block body ends at its brace. In `A => {} (x) => 1` the
  // parentheses are then the next arm's pattern and not the arguments of a call.
  Expr body = parse_expr_in(parser, statement);
  Arm arm{std::move(attrs), Box(std::move(pat)), std::move(if_token), std::move(guard), arrow,
          Box(std::move(body)), std::nullopt};
  arm.comma = parser.accept_punct(',');
  // The comma may be missing after the last arm or after a body that ends in a block. Elsewhere
  // the next token would run on from the body.
  if (!arm.comma && !parser.eof() && !is_block_like(*arm.body)) parser.fail_expected();
  return arm;
}

VELK_OWN_FRAME Expr parse_match(Parser& parser) {
  Ident match_token = parser.expect_keyword("match");
  Expr scrutinee = parse_expr_in(parser, condition);
  Parser inner = parser.enter_group(Delimiter::Brace);
  ExprMatch expr{std::move(match_token), Box(std::move(scrutinee)), inner.delimiters(),
                 parse_inner_attributes(inner), {}};
  while (!inner.eof())
    expr.arms.push_back(parse_arm(inner));
  return {Box(std::move(expr))};
}

// A loop or a block after an optional label.
VELK_OWN_FRAME Expr parse_labelled(Parser& parser, std::optional<Label> label) {
  if (auto loop_token = parser.accept_keyword("loop"))
    return {Box(ExprLoop{std::move(label), std::move(*loop_token), parse_block(parser)})};
  if (auto while_token = parser.accept_keyword("while")) {
    Expr cond = parse_expr_in(parser, condition);
    return {Box(ExprWhile{std::move(label), std::move(*while_token), Box(std::move(cond)),
                      parse_block(parser)})};
  }
  if (auto for_token = parser.accept_keyword("for")) {
    Pat pat = parse_pat(parser);
    Ident in_token = parser.expect_keyword("in");
    Expr iterated = parse_expr_in(parser, condition);
    return {Box(ExprForLoop{std::move(label), std::move(*for_token), Box(std::move(pat)),
                        std::move(in_token), Box(std::move(iterated)), parse_block(parser)})};
  }
  // Reached with a label in hand, since the caller that passes none has already seen a loop
  // keyword. A label needs a loop or a block behind it.
  if (!parser.peek_group(Delimiter::Brace)) parser.fail_expected();
  return parse_block_expr(parser, std::move(label));
}

ClosureParam parse_closure_param(Parser& parser) {
  std::vector<Attribute> attrs = parse_outer_attributes(parser);
  // An alternative is not allowed at the top of a parameter's pattern: in `|a| b` the second bar
  // closes the list and would otherwise be read as `a | b`.
  ClosureParam param{std::move(attrs), Box(parse_pat_no_top_alt(parser)), std::nullopt,
                     std::nullopt};
  param.colon = parser.accept_punct(':');
  if (param.colon) param.type = Box(parse_type(parser));
  return param;
}

VELK_OWN_FRAME Expr parse_closure(Parser& parser, Context context) {
  auto async_token = parser.accept_keyword("async");
  auto move_token = parser.accept_keyword("move");
  Punct or1 = parser.expect_punct('|');
  Punctuated<ClosureParam, Punct> inputs;
  // In `|| x` the two bars are taken one after the other as the opening and closing bar, with an
  // empty list between them.
  if (!parser.peek_punct('|'))
    parse_terminated(parser, inputs, separator(','), parse_closure_param, at_punct('|'));
  Punct or2 = parser.expect_punct('|');
  // With a return type the body is a block.
  std::optional<ReturnType> output;
  if (parser.peek_punct2('-', '>')) {
    RArrow arrow = parser.expect_arrow();
    output = ReturnType{arrow, Box(parse_type(parser, false))};
  }
  // Without a return type the body reaches as far as an expression can, so `|x| x + 1` has the sum
  // as its body. no_struct is kept, for a closure inside a condition.
  Expr body = output ? parse_block_expr(parser, std::nullopt)
                     : parse_expr_in(parser, context.operand());
  return {Box(ExprClosure{std::move(async_token), std::move(move_token), or1, std::move(inputs), or2,
                      std::move(output), Box(std::move(body))})};
}

// An invisible group that holds a whole path: a macro's `$p:path`, which may begin a struct or
// tuple struct pattern as a path does.
VELK_OWN_FRAME bool at_path_fragment(Parser& parser) {
  // Everything happens on a fork, so the caller's parser does not move whatever the answer is. A
  // ParseError thrown during the trial just means that the contents are no path.
  Parser fork = parser.fork();
  Parser::DepthGuard guard(fork);
  Parser inner = fork.enter_group(Delimiter::None);
  if (!peek_path_start(inner)) return false;
  try {
    parse_path(inner, PathStyle::Expr);
    return inner.eof();
  } catch (const ParseError&) {
    return false;
  }
}

VELK_OWN_FRAME Expr parse_qself_expr(Parser& parser, Context context) {
  QSelf qself = parse_qself(parser);
  Path path = parse_path_after_qself(parser, PathStyle::Expr);
  return continue_path(parser, context, std::move(qself), std::move(path));
}

VELK_OWN_FRAME Expr parse_path_expr(Parser& parser, Context context) {
  Path path = parse_path(parser, PathStyle::Expr);
  return continue_path(parser, context, std::nullopt, std::move(path));
}

// The result goes back as an ordinary operand. In `let Some(x) = a && b` the scrutinee is `a`, and
// the parse_binary further up joins the whole `let` with `b`.
VELK_OWN_FRAME Expr parse_let(Parser& parser) {
  Ident let_token = parser.take<Ident>();
  Pat pat = parse_pat(parser);
  Punct eq = parser.expect_punct('=');
  // The scrutinee ends before `&&` and `||`, which chain the conditions.
  Expr scrutinee = parse_binary(parser, condition, Compare);
  return {Box(ExprLet{std::move(let_token), Box(std::move(pat)), eq, Box(std::move(scrutinee))})};
}

// `unsafe {`, `const {`, `async {`, `async move {`.
VELK_OWN_FRAME Expr parse_keyword_block(Parser& parser) {
  Ident keyword = parser.take<Ident>();
  auto move_token = parser.accept_keyword("move");
  return {Box(ExprBlock{std::nullopt, std::move(keyword), std::move(move_token),
                        parse_block(parser)})};
}

VELK_OWN_FRAME Expr parse_return(Parser& parser, Context context) {
  ExprReturn expr{parser.take<Ident>(), std::nullopt};
  // Look-ahead decides whether there is a value, so `return;` and a `return` before the closing
  // brace are complete as they stand. Where there is one, it takes in everything up to the end of
  // the expression, as in `return a + b`.
  if (can_begin_expr(parser.cursor(), context))
    expr.expr = Box(parse_expr_in(parser, context.operand()));
  return {std::move(expr)};
}

VELK_OWN_FRAME Expr parse_break(Parser& parser, Context context) {
  ExprBreak expr{parser.take<Ident>(), std::nullopt, std::nullopt};
  // The label is taken before can_begin_expr is asked, because a quote also counts there as the
  // beginning of an expression.
  if (parser.cursor().lifetime()) expr.label = parser.expect_lifetime();
  if (can_begin_expr(parser.cursor(), context))
    expr.expr = Box(parse_expr_in(parser, context.operand()));
  return {Box(std::move(expr))};
}

VELK_OWN_FRAME Expr parse_continue(Parser& parser) {
  ExprContinue expr{parser.take<Ident>(), std::nullopt};
  if (parser.cursor().lifetime()) expr.label = parser.expect_lifetime();
  return {std::move(expr)};
}

VELK_OWN_FRAME Expr parse_labelled_primary(Parser& parser) {
  std::optional<Label> label = parse_label(parser);
  if (!label) {
    // expected() adds a name to the alternatives collected at this token, and fail_expected()
    // throws an error made from them. It does not return, so no value is needed after it.
    parser.expected("expression");
    parser.fail_expected();
  }
  return parse_labelled(parser, std::move(label));
}

Expr parse_primary(Parser& parser, Context context) {
  const Cursor& at = parser.cursor();
  const TokenTree* token = at.token();
  if (token == nullptr) {
    parser.expected("expression");
    parser.fail_expected();
  }
  if (token->literal() != nullptr) return {ExprLit{parser.take<TokenTree>()}};
  // Braces are a block here even under no_struct, which bars a brace behind a path and not one
  // that stands first: `if { a } { b }` has a block as its condition.
  if (const Group* group = token->group()) {
    if (group->delimiter == Delimiter::Brace) return parse_block_expr(parser, std::nullopt);
    return parse_group_expr(parser);
  }
  // Prefix operators do not arrive here, as parse_unary has dealt with them. A `::` matches none
  // of these cases and falls through to the path branch at the end.
  if (const Punct* punct = token->punct()) {
    if (punct->ch == '|') return parse_closure(parser, context);
    if (punct->ch == '<') return parse_qself_expr(parser, context);
    if (punct->ch == '\'') return parse_labelled_primary(parser);
  }
  // A raw identifier such as `r#match` is a plain name, so it skips the keyword tests and goes on
  // to the path branch.
  if (const Ident* ident = token->ident(); ident != nullptr && !ident->raw) {
    const std::string_view text = ident->text;
    const TokenTree* next = at.peek(1);
    const bool brace_next = next != nullptr && next->group() != nullptr &&
                            next->group()->delimiter == Delimiter::Brace;
    if (text == "true" || text == "false") return {ExprLit{parser.take<TokenTree>()}};
    if (text == "if") return parse_if(parser);
    if (text == "match") return parse_match(parser);
    if (text == "loop" || text == "while" || text == "for") return parse_labelled(parser, {});
    if (text == "let") return parse_let(parser);
    if ((text == "unsafe" || text == "const") && brace_next) return parse_keyword_block(parser);
    // `async` and `move` begin a block or a closure only before one: in edition 2015 `async`
    // is a name.
    if (text == "async" || text == "move") {
      // The deciding token is one ahead in `async {` and `move |x|`, but two ahead in `async move
      // {`. If it is neither a bar nor a brace, the word is tried as a path.
      const bool move_next = text == "async" && is_keyword_token(next, "move");
      const TokenTree* after = move_next ? at.peek(2) : next;
      if (is_punct(after, '|')) return parse_closure(parser, context);
      if (text == "async" && after != nullptr && after->group() != nullptr &&
          after->group()->delimiter == Delimiter::Brace)
        return parse_keyword_block(parser);
    }
    if (text == "return") return parse_return(parser, context);
    if (text == "break") return parse_break(parser, context);
    if (text == "continue") return parse_continue(parser);
    if (text == "_") return {ExprInfer{parser.take<Ident>()}};
  }
  // Tried last, after the keywords with a form of their own have been handled above.
  if (peek_path_start(parser)) return parse_path_expr(parser, context);
  parser.expected("expression");
  parser.fail_expected();
}

VELK_OWN_FRAME Expr parse_call(Parser& parser, Expr func) {
  // The delimiters are read while the cursor is still at the group, because parse_arguments moves
  // the parser past it.
  Delimiters paren = delimiters_of(*parser.cursor().token()->group());
  return {ExprCall{Box(std::move(func)), paren, parse_arguments(parser)}};
}

VELK_OWN_FRAME Expr parse_index(Parser& parser, Expr base) {
  Parser inner = parser.enter_group();
  Box<Expr> index(parse_any_expr(inner));
  inner.expect_end();
  return {ExprIndex{Box(std::move(base)), inner.delimiters(), std::move(index)}};
}

// `.name`, `.0`, `.await`, `.method(...)`, `.method::<T>(...)`; the parser at the `.`.
VELK_OWN_FRAME Expr parse_dot(Parser& parser, Expr base) {
  Punct dot = parser.take<Punct>();
  // The literal is kept as a single token. Where the lexer gives `0.1` for `x.0.1`, it becomes one
  // field access and prints back unsplit.
  if (parser.cursor().literal())
    return {ExprField{Box(std::move(base)), dot, parser.take<TokenTree>()}};
  Ident member = parser.take_any_ident();
  std::optional<Box<AngleBracketedArgs>> turbofish;
  if (parser.peek_punct2(':', ':')) {
    PathSep colon2 = parser.expect_path_sep();
    turbofish = Box(parse_angle_bracketed(parser, colon2));
  }
  if (auto args = parser.cursor().group(Delimiter::Parenthesis)) {
    Delimiters paren = delimiters_of(args->value);
    return {ExprMethodCall{Box(std::move(base)), dot, std::move(member), std::move(turbofish),
                           paren, parse_arguments(parser)}};
  }
  // Generic arguments are accepted in front of call parentheses and nowhere else: `a.b::<T>`
  // without a call is refused.
  if (turbofish) parser.fail_expected();
  // The call form has returned above, so `.await()` is a method call and `.await` alone is the
  // operator. The raw `r#await` stays a field name.
  if (!member.raw && std::string_view(member.text) == "await")
    return {ExprAwait{Box(std::move(base)), dot, std::move(member)}};
  return {ExprField{Box(std::move(base)), dot, TokenTree(std::move(member))}};
}

Expr parse_postfix(Parser& parser, Context context, Expr expr) {
  // Every round wraps the expression so far as the base of the next link: `a.b(c)?` becomes a
  // method call and then an ExprTry around it. The count keeps the tree within max_chain.
  for (std::size_t links = 0;; ++links) {
    if (links > max_chain) parser.fail("expression too long");
    const TokenTree* token = parser.cursor().token();
    if (token == nullptr) return expr;
    if (const Group* group = token->group()) {
      // A statement that ends in a block is followed by another statement, not called.
      if (context.statement && is_block_like(expr)) return expr;
      if (group->delimiter == Delimiter::Parenthesis)
        expr = parse_call(parser, std::move(expr));
      else if (group->delimiter == Delimiter::Bracket)
        expr = parse_index(parser, std::move(expr));
      else
        return expr;
      continue;
    }
    // Tested after the group case, so a block at the start of a statement can still go on with `?`
    // or a dot: `match x {}.f()` is one expression.
    if (is_punct(token, '?')) {
      expr = {ExprTry{Box(std::move(expr)), parser.take<Punct>()}};
      continue;
    }
    // `.` but not `..`.
    if (!is_punct(token, '.') || is_joint_punct(token, '.')) return expr;
    expr = parse_dot(parser, std::move(expr));
  }
}

// A prefix operator: `-`, `!`, `*`, or a borrow with what follows its `&`.
struct Prefix {
  Punct op;
  // Set together with `mutability` for `&raw const x` and `&raw mut x`, where the latter holds the
  // `const` or `mut`. For `&mut x` this one stays empty.
  std::optional<Ident> raw;
  std::optional<Ident> mutability;
};

bool at_prefix(const Cursor& at) {
  const TokenTree* token = at.token();
  return is_punct(token, '-') || is_punct(token, '!') || is_punct(token, '*') ||
         is_punct(token, '&');
}

Prefix parse_prefix(Parser& parser) {
  // One `&` is taken at a time, so `&&x` gives two borrows even though the characters are joint.
  // An operand is due at this point, and the logical operator cannot stand there.
  Prefix prefix{parser.take<Punct>(), std::nullopt, std::nullopt};
  if (prefix.op.ch != '&') return prefix;
  const Cursor& at = parser.cursor();
  // `raw` is an ordinary name unless `const` or `mut` follows, so `&raw` still borrows a variable
  // of that name.
  if (is_keyword_token(at.token(), "raw") &&
      (is_keyword_token(at.peek(1), "const") || is_keyword_token(at.peek(1), "mut"))) {
    prefix.raw = parser.take<Ident>();
    prefix.mutability = parser.take<Ident>();
  } else {
    prefix.mutability = parser.accept_keyword("mut");
  }
  return prefix;
}

Expr parse_operand(Parser& parser, Context context) {
  return parse_postfix(parser, context, parse_primary(parser, context));
}

VELK_OWN_FRAME Expr parse_attributed(Parser& parser, Context context) {
  // The attributes bind to the operand directly behind them and not to the whole expression: `#[a]
  // x + 1` is a sum whose left side has the attribute.
  std::vector<Attribute> attrs = parse_outer_attributes(parser);
  return {ExprAttributed{std::move(attrs), Box(parse_unary(parser, context.operand()))}};
}

// The operators are read in a loop, so that `- - - x` costs no stack.
VELK_OWN_FRAME Expr parse_prefixed(Parser& parser, Context context) {
  std::vector<Prefix> prefixes;
  while (at_prefix(parser.cursor())) {
    if (prefixes.size() > max_chain) parser.fail("expression too long");
    prefixes.push_back(parse_prefix(parser));
  }
  Expr expr = parse_operand(parser, context.operand());
  // Wrapped from the last operator to the first. For `-!x` the list holds `-` and `!`; going
  // backwards makes `!x` and then puts the `-` around it.
  for (auto it = prefixes.rbegin(); it != prefixes.rend(); ++it) {
    if (it->op.ch == '&')
      expr = {ExprReference{it->op, std::move(it->raw), std::move(it->mutability),
                            Box(std::move(expr))}};
    else
      expr = {ExprUnary{it->op, Box(std::move(expr))}};
  }
  return expr;
}

Expr parse_unary(Parser& parser, Context context) {
  // The level is held for as long as this operand is being read, which includes the parentheses,
  // arguments and blocks inside it, so `((x))` counts several levels at its centre.
  Parser::DepthGuard guard(parser);
  const Cursor& at = parser.cursor();
  if (is_punct(at.token(), '#') && at.peek(1) != nullptr && at.peek(1)->group() != nullptr)
    return parse_attributed(parser, context);
  if (at_prefix(at)) return parse_prefixed(parser, context);
  return parse_operand(parser, context);
}

VELK_OWN_FRAME Expr parse_cast(Parser& parser, Expr left) {
  Ident as_token = parser.take<Ident>();
  return {ExprCast{Box(std::move(left)), std::move(as_token), Box(parse_type(parser, false))}};
}

VELK_OWN_FRAME Expr parse_binary_right(Parser& parser, Context context, Expr left,
                                       BinaryOperator op) {
  std::vector<Punct> puncts = take_puncts(parser, op.length);
  // Reading one level tighter makes operators of equal strength lean left. In `a - b - c` the
  // right side of the first `-` is read at Product and stops before the second, which the loop in
  // parse_binary then applies to `a - b`.
  Box<Expr> right(parse_binary(parser, context, op.precedence + 1));
  if (op.precedence == Compare) {
    // Comparisons do not chain: `a < b < c` is refused as the compiler refuses it.
    auto next = peek_binary_operator(parser.cursor());
    // The second operator has been peeked and not taken, so the error points at it: in `a < b < c`
    // that is the second `<`.
    if (next && next->precedence == Compare)
      parser.fail("comparison operators cannot be chained");
  }
  return {ExprBinary{Box(std::move(left)), std::move(puncts), std::move(right)}};
}

// Precedence climbing: the loop takes operators at least as strong as min_precedence and leaves
// looser ones to the caller. For `1 + 2 * 3` the left side is 1, the right side of `+` is read at
// Product and takes in `2 * 3`, and a later `+` would come back to this loop.
Expr parse_binary(Parser& parser, Context context, int min_precedence) {
  Expr left = parse_unary(parser, context);
  // At the start of a statement `match x {} - 1` is two statements, so the operator is not looked
  // for after the block.
  if (context.statement && is_block_like(left)) return left;
  for (std::size_t links = 0;; ++links) {
    if (links > max_chain) parser.fail("expression too long");
    if (min_precedence <= Cast && is_keyword_token(parser.cursor().token(), "as")) {
      left = parse_cast(parser, std::move(left));
      continue;
    }
    auto op = peek_binary_operator(parser.cursor());
    if (!op || op->precedence < min_precedence) {
      // Peeking at an operator records no alternative for the error message, so `as` is named here
      // for an error that may be raised at this same token.
      if (min_precedence <= Cast) parser.expected("as");
      return left;
    }
    left = parse_binary_right(parser, context.operand(), std::move(left), *op);
  }
}

// The end of a range, when one follows its `..`.
std::optional<Box<Expr>> parse_range_end(Parser& parser, Context context) {
  if (!can_begin_expr(parser.cursor(), context)) return std::nullopt;
  // Read at Or, below the level of ranges, so the end of a range cannot itself be a range: in
  // `a..b..c` the second pair of dots is left unread.
  return Box(parse_binary(parser, context, Or));
}

VELK_OWN_FRAME Expr parse_range_from(Parser& parser, Context context,
                                     std::optional<Box<Expr>> start, std::size_t limits) {
  std::vector<Punct> dots = take_puncts(parser, limits);
  return {ExprRange{std::move(start), std::move(dots), parse_range_end(parser, context.operand())}};
}

Expr parse_range(Parser& parser, Context context) {
  // Dots in front mean a range without a start, as in `..b`, and are looked for before an operand
  // is asked for.
  if (std::size_t limits = peek_range_limits(parser.cursor(), false))
    return parse_range_from(parser, context, std::nullopt, limits);
  Expr start = parse_binary(parser, context, Or);
  if (context.statement && is_block_like(start)) return start;
  std::size_t limits = peek_range_limits(parser.cursor(), false);
  if (limits == 0) return start;
  return parse_range_from(parser, context, Box(std::move(start)), limits);
}

VELK_OWN_FRAME Expr parse_assign(Parser& parser, Context context, Expr left, std::size_t length) {
  std::vector<Punct> op = take_puncts(parser, length);
  // The operand to the left has been read and its guard released by now, so `a = b = c = ...`
  // would recurse without adding a level if none were taken here.
  Parser::DepthGuard guard(parser);
  Box<Expr> right(parse_expr_in(parser, context.operand()));
  return {ExprAssign{Box(std::move(left)), std::move(op), std::move(right)}};
}

// Assignments are the loosest and bind to the right: `a = b = c` is `a = (b = c)`.
Expr parse_expr_in(Parser& parser, Context context) {
  Expr left = parse_range(parser, context);
  // The same check stands in parse_postfix, parse_binary and parse_range, because each of them
  // would otherwise look for an operator of its own behind the finished block.
  if (context.statement && is_block_like(left)) return left;
  std::size_t length = peek_assign_operator(parser.cursor());
  if (length == 0) return left;
  return parse_assign(parser, context, std::move(left), length);
}

// Statements.

// The keyword that makes a statement an item, after any visibility, or nothing.
enum class ItemEnd { None, Semicolon, Body };

// Decides on a copy of the cursor and takes nothing. The answer also tells parse_item how the item
// ends, so a new item keyword needs the right ItemEnd as well as a place in this list.
ItemEnd peek_item(const Cursor& start) {
  Cursor at = start;
  if (auto group = at.group(Delimiter::None)) {
    // A macro's `$vis:vis`.
    const auto& trees = group->value.stream.trees;
    // A visibility fragment that matched nothing is an empty group, so an empty one is passed over
    // like one that begins with `pub`. Other invisible groups are left to be read as an
    // expression.
    if (trees.empty() || is_keyword_token(&trees[0], "pub")) at = group->next;
  }
  if (is_keyword_token(at.token(), "pub")) {
    at = at.advance();
    if (at.group(Delimiter::Parenthesis)) at = at.advance();
  }
  const Ident* ident = at.token() != nullptr ? at.token()->ident() : nullptr;
  if (ident == nullptr || ident->raw) return ItemEnd::None;
  const std::string_view text = ident->text;
  const TokenTree* next = at.peek(1);
  if (text == "fn" || text == "struct" || text == "enum" || text == "trait" || text == "impl" ||
      text == "mod")
    return ItemEnd::Body;
  if (text == "use" || text == "static" || text == "type") return ItemEnd::Semicolon;
  // `extern crate a;` ends at its semicolon, while an `extern` function or block ends at its
  // braces.
  if (text == "extern")
    return is_keyword_token(next, "crate") ? ItemEnd::Semicolon : ItemEnd::Body;
  // Three readings: `const { ... }` is an expression, `const fn f() {}` ends at its body, and
  // `const N: u8 = 3;` ends at the semicolon.
  if (text == "const") {
    if (next == nullptr || next->group() != nullptr) return ItemEnd::None;
    const bool function = is_keyword_token(next, "fn") || is_keyword_token(next, "unsafe") ||
                          is_keyword_token(next, "async") || is_keyword_token(next, "extern");
    return function ? ItemEnd::Body : ItemEnd::Semicolon;
  }
  // With a block behind them, both words begin an expression, which parse_primary handles; an item
  // needs one of these keywords next.
  if (text == "unsafe" || text == "async")
    return is_keyword_token(next, "fn") || is_keyword_token(next, "impl") ||
                   is_keyword_token(next, "trait") || is_keyword_token(next, "extern") ||
                   is_keyword_token(next, "unsafe") || is_keyword_token(next, "mod")
               ? ItemEnd::Body
               : ItemEnd::None;
  // Both words can be plain names, so another identifier has to follow: `union U {}` is an item
  // and `union = 1` an expression.
  if (text == "union" || text == "auto")
    return next != nullptr && next->ident() != nullptr ? ItemEnd::Body : ItemEnd::None;
  if (text == "macro_rules" && is_punct(next, '!')) return ItemEnd::Body;
  return ItemEnd::None;
}

// An item kept as its tokens: to its `;`, or to its body's braces unless those stand inside
// generic arguments (`impl Tr<{ N }> for S {}`). Angle brackets are counted in the item's
// signature only: after the `=` of a `const`, `static` or `type` item comes an expression or a
// type that ends at the `;`, and there `<` may be a comparison.
VELK_OWN_FRAME StmtItem parse_item(Parser& parser, std::vector<Attribute> attrs, ItemEnd end) {
  StmtItem item;
  // The item is kept as a flat list of tokens, so the attributes already parsed are turned back
  // into tokens and put in front.
  for (auto& attr : attrs) {
    item.tokens.emplace_back(std::move(attr.pound));
    item.tokens.emplace_back(std::move(attr.bracket));
  }
  std::size_t angles = 0;
  // In `type A<T = u8> = B;` the first `=` stands inside one angle bracket and changes nothing;
  // the second, at depth 0, switches the counting off.
  bool in_value = false;
  const Punct* previous = nullptr; // a punct joined to this token
  while (!parser.eof()) {
    const Cursor& at = parser.cursor();
    const TokenTree* token = at.token();
    const Punct* punct = token->punct();
    const char ch = punct != nullptr ? punct->ch : '\0';
    // Needed for arrows: in `fn f() -> Vec<u8> {}` the `>` joined to `-` is passed over, so the
    // depth goes to 1 and back to 0 with `Vec<u8>` and the braces are seen as the body.
    const bool joined_to_previous = previous != nullptr;
    const bool joined_to_next = punct != nullptr && punct->spacing == tokens::Spacing::Joint;
    if (!in_value && ch == '<') ++angles;
    // Not the `>` of `->`, `=>` or `>=`.
    if (!in_value && ch == '>' && angles > 0 &&
        !(joined_to_previous && (previous->ch == '-' || previous->ch == '=')))
      --angles;
    // `=` alone, not part of `==`, `<=`, `=>`...
    if (end == ItemEnd::Semicolon && ch == '=' && angles == 0 && !joined_to_previous &&
        !(joined_to_next && (is_punct(at.peek(1), '=') || is_punct(at.peek(1), '>'))))
      in_value = true;
    // What the two exits below ask about the token is noted before it is taken, since a stream
    // given away has its tokens moved out.
    const bool semicolon = ch == ';';
    const bool body = token->group() != nullptr && token->group()->delimiter == Delimiter::Brace;
    previous = joined_to_next ? punct : nullptr;
    item.tokens.push_back(parser.take<TokenTree>());
    // A semicolon ends both sorts of item, because `struct S;` and `mod m;` are classed as Body
    // and have none.
    if (semicolon && (angles == 0 || in_value)) break;
    // In `impl Tr<{ N }> for S {}` the depth is 1 at `{ N }`, which is therefore kept as an
    // ordinary token, and 0 at the last braces, where the item ends.
    if (body && end == ItemEnd::Body && angles == 0) break;
  }
  return item;
}

VELK_OWN_FRAME Local parse_local(Parser& parser, std::vector<Attribute> attrs) {
  Ident let_token = parser.expect_keyword("let");
  Local local{std::move(attrs), std::move(let_token), Box(parse_pat(parser)), std::nullopt,
              std::nullopt, std::nullopt, {}};
  const TokenTree* colon = parser.cursor().token();
  // A joint colon alone does not rule out a type: in `let x:&u8` it is joined to the `&`. The
  // colon is refused when a second colon makes it a path separator.
  if (is_punct(colon, ':') && !(is_joint_punct(colon, ':') && is_punct(parser.cursor().peek(1), ':'))) {
    local.colon = parser.take<Punct>();
    local.type = Box(parse_type(parser));
  }
  if (auto eq = parser.accept_punct('=')) {
    LocalInit init{*eq, Box(parse_any_expr(parser)), std::nullopt, std::nullopt};
    // An `else` that belongs to an `if` in the initialiser has been taken by parse_if already, so
    // one still standing here is the `let ... else` form and must be followed by a block.
    init.else_token = parser.accept_keyword("else");
    if (init.else_token) init.diverge = Box(parse_block_expr(parser, std::nullopt));
    local.init = std::move(init);
  }
  local.semi = parser.expect_punct(';');
  return local;
}

VELK_OWN_FRAME Stmt parse_expr_stmt(Parser& parser, std::vector<Attribute> attrs) {
  StmtExpr stmt{std::move(attrs), parse_expr_in(parser, statement), std::nullopt};
  stmt.semi = parser.accept_punct(';');
  // A missing semicolon is accepted for the last expression of the block, which is its value, and
  // behind an expression that ends in a block.
  if (!stmt.semi && !parser.eof() && !is_block_like(stmt.expr)) parser.fail_expected();
  return {std::move(stmt)};
}

VELK_OWN_FRAME Stmt parse_stmt(Parser& parser) {
  if (is_punct(parser.cursor().token(), ';')) return {StmtEmpty{parser.take<Punct>()}};
  // Read before the kind of statement is known, then handed to whichever form follows.
  std::vector<Attribute> attrs = parse_outer_attributes(parser);
  if (parser.peek_keyword("let")) return {parse_local(parser, std::move(attrs))};
  // Items are tried before expressions because `unsafe`, `const` and `async` can begin either; for
  // the block forms peek_item answers None.
  if (ItemEnd end = peek_item(parser.cursor()); end != ItemEnd::None)
    return {parse_item(parser, std::move(attrs), end)};
  return parse_expr_stmt(parser, std::move(attrs));
}

// The parser at the block's braces.
Block parse_block(Parser& parser) {
  Parser inner = parser.enter_group(Delimiter::Brace);
  Block block{inner.delimiters(), parse_inner_attributes(inner), {}};
  // parse_stmt takes at least one token or throws, so the loop comes to an end.
  while (!inner.eof())
    block.stmts.push_back(parse_stmt(inner));
  return block;
}

// Patterns.

bool at_single_bar(const Cursor& at) {
  // Leaves out `||` and `|=`, which are not separators between alternatives.
  return is_punct(at.token(), '|') && !followed_by(at, 0, '|') && !followed_by(at, 0, '=');
}

// What begins a bound of a range pattern: a literal, `-`, a path, a macro's fragment.
bool at_range_bound(Parser& parser) {
  const TokenTree* token = parser.cursor().token();
  if (token == nullptr) return false;
  // Tells an open range from a closed one: in `1.. => x` the `=` is none of these, so the range
  // has no end, while in `1..-1` the `-` begins one.
  if (token->literal() != nullptr || is_punct(token, '-') || is_punct(token, '<')) return true;
  if (const Group* group = token->group()) return group->delimiter == Delimiter::None;
  return peek_path_start(parser);
}

// A literal, a negated literal or a path: a bound of a range pattern, or a pattern alone.
Expr parse_range_bound(Parser& parser) {
  const TokenTree* token = parser.cursor().token();
  if (is_punct(token, '-')) {
    Punct minus = parser.take<Punct>();
    // A `-` makes this function call itself without passing through parse_unary, so the level is
    // counted here.
    Parser::DepthGuard guard(parser);
    return {ExprUnary{minus, Box(parse_range_bound(parser))}};
  }
  if (token != nullptr && token->literal() != nullptr) return {ExprLit{parser.take<TokenTree>()}};
  // A macro's `$l:literal` or `$p:path`.
  if (parser.cursor().group(Delimiter::None)) return parse_group_expr(parser);
  if (is_punct(token, '<')) {
    QSelf qself = parse_qself(parser);
    return {ExprPath{Box(std::move(qself)), parse_path_after_qself(parser, PathStyle::Expr)}};
  }
  if (!peek_path_start(parser)) {
    parser.expected("pattern");
    parser.fail_expected();
  }
  return {ExprPath{std::nullopt, parse_path(parser, PathStyle::Expr)}};
}

VELK_OWN_FRAME Pat continue_range(Parser& parser, Expr start) {
  std::size_t limits = peek_range_limits(parser.cursor(), true);
  // With no dots behind it the start is the whole pattern: a literal, or a path such as `A::B`,
  // held as an expression.
  if (limits == 0) return {PatExpr{Box(std::move(start))}};
  PatRange range{Box(std::move(start)), take_puncts(parser, limits), std::nullopt};
  if (at_range_bound(parser)) range.end = Box(parse_range_bound(parser));
  return {std::move(range)};
}

Punctuated<Pat, Punct> parse_pat_list(Parser& inner) {
  Punctuated<Pat, Punct> elems;
  // The elements go through parse_pat and not parse_pat_no_top_alt, so `(A | B, c)` may hold
  // alternatives without parentheses of their own.
  parse_terminated(inner, elems, separator(','), parse_pat);
  inner.expect_end();
  return elems;
}

FieldPat parse_field_pat(Parser& parser) {
  // The default pattern fills the box until one of the two branches below replaces it.
  FieldPat field{{}, std::nullopt, std::nullopt, Box(Pat{})};
  const Cursor& at = parser.cursor();
  const TokenTree* colon = at.peek(1);
  // `a: p` and `0: p` are named fields. `ref a`, `mut a` and `a` alone are shorthand, where the
  // binding is the field and goes to the pattern parser whole; a double colon is not a field's
  // colon.
  const bool named = (at.ident() || at.literal()) && is_punct(colon, ':') &&
                     !(is_joint_punct(colon, ':') && is_punct(at.peek(2), ':'));
  if (named) {
    field.member = parser.take<TokenTree>();
    field.colon = parser.take<Punct>();
    field.pat = Box(parse_pat(parser));
  } else {
    field.pat = Box(parse_pat_no_top_alt(parser));
  }
  return field;
}

FieldPat parse_attributed_field_pat(Parser& parser) {
  std::vector<Attribute> attrs = parse_outer_attributes(parser);
  FieldPat field = parse_field_pat(parser);
  field.attrs = std::move(attrs);
  return field;
}

// A struct pattern's fields end at its `..`, which may bear attributes of its own, or at its
// closing brace.
bool at_rest_pattern(Parser& parser) {
  if (parser.eof()) return true;
  if (!is_punct(parser.cursor().token(), '#')) return peek_range_limits(parser.cursor(), true) == 2;
  // Attributes can belong to a field or to the `..`, and only what follows them tells which. They
  // are read on a fork, so the parser still stands before them when the answer is given.
  Parser ahead = parser.fork();
  parse_outer_attributes(ahead);
  return peek_range_limits(ahead.cursor(), true) == 2;
}

VELK_OWN_FRAME Pat parse_struct_pat(Parser& parser, std::optional<QSelf> qself, Path path) {
  Parser inner = parser.enter_group(Delimiter::Brace);
  PatStruct pat{std::move(qself), std::move(path), inner.delimiters(), {}, std::nullopt};
  parse_terminated(inner, pat.fields, separator(','), parse_attributed_field_pat, at_rest_pattern);
  if (pat.fields.empty_or_trailing() && !inner.eof()) {
    // at_rest_pattern has read these on its fork alone; this is where they are really taken, and
    // kept with the dots.
    std::vector<Attribute> attrs = parse_outer_attributes(inner);
    pat.rest = PatRest{std::move(attrs), take_puncts(inner, 2)};
  }
  inner.expect_end();
  return {Box(std::move(pat))};
}

// A path that began a pattern: a macro, a tuple struct, a struct, a range, or the path alone.
VELK_OWN_FRAME Pat continue_path_pat(Parser& parser, std::optional<QSelf> qself, Path path) {
  const Cursor& at = parser.cursor();
  if (!qself && is_punct(at.token(), '!') && !is_joint_punct(at.token(), '!')) {
    auto group = at.advance().group();
    if (group && group->value.delimiter != Delimiter::None) {
      Punct bang = parser.take<Punct>();
      return {PatMacro{Macro{std::move(path), bang, parser.take<Group>()}}};
    }
  }
  if (at.group(Delimiter::Parenthesis)) {
    Parser inner = parser.enter_group();
    Delimiters paren = inner.delimiters();
    return {Box(PatTupleStruct{std::move(qself), std::move(path), paren, parse_pat_list(inner)})};
  }
  if (at.group(Delimiter::Brace)) return parse_struct_pat(parser, std::move(qself), std::move(path));
  std::optional<Box<QSelf>> boxed;
  if (qself) boxed = Box(std::move(*qself));
  // A path followed by dots becomes a range such as `A..=B`. Without dots continue_range returns
  // the path itself as a PatExpr.
  return continue_range(parser, Expr{ExprPath{std::move(boxed), std::move(path)}});
}

VELK_OWN_FRAME Pat parse_group_pat(Parser& parser) {
  Parser inner = parser.enter_group();
  Delimiters delimiters = inner.delimiters();
  switch (delimiters.delimiter) {
  case Delimiter::None: {
    Pat pat = parse_pat(inner);
    inner.expect_end();
    return {PatGroup{delimiters, Box(std::move(pat))}};
  }
  case Delimiter::Parenthesis: {
    if (inner.eof()) return {PatTuple{delimiters, {}}};
    Pat first = parse_pat(inner);
    // `(p)` is a pattern in parentheses, but `(..)` is a tuple with its elements left out, so a
    // rest pattern standing alone still makes a PatTuple.
    if (inner.eof() && !holds_alternative<PatRest>(first.kind))
      return {PatParen{delimiters, Box(std::move(first))}};
    PatTuple tuple{delimiters, {}};
    tuple.elems.push_value(std::move(first));
    parse_terminated(inner, tuple.elems, separator(','), parse_pat);
    inner.expect_end();
    return {std::move(tuple)};
  }
  case Delimiter::Bracket:
    return {PatSlice{delimiters, parse_pat_list(inner)}};
  case Delimiter::Brace:
    break;
  }
  parser.expected("pattern");
  parser.fail_expected();
}

// `ref mut name @ subpattern`; the parser at `ref`, `mut` or the name.
VELK_OWN_FRAME Pat parse_pat_ident(Parser& parser) {
  PatIdent pat{std::nullopt, std::nullopt, {}, std::nullopt, std::nullopt};
  pat.by_ref = parser.accept_keyword("ref");
  pat.mutability = parser.accept_keyword("mut");
  pat.ident = parser.take_any_ident();
  const TokenTree* at = parser.cursor().token();
  if (is_punct(at, '@')) {
    pat.at = parser.take<Punct>();
    // An alternative is not taken into the subpattern: `x @ A | B` is `x @ A` or `B`, and the bar
    // is left for parse_pat.
    pat.subpat = Box(parse_pat_no_top_alt(parser));
  }
  return {std::move(pat)};
}

Pat parse_pat_no_top_alt(Parser& parser) {
  Parser::DepthGuard guard(parser);
  const Cursor& at = parser.cursor();
  const TokenTree* token = at.token();
  if (token == nullptr) {
    parser.expected("pattern");
    parser.fail_expected();
  }
  if (const Group* group = token->group()) {
    // A macro's `$p:path` before the fields of a struct, or `$l:literal` before `..=`.
    if (group->delimiter == Delimiter::None) {
      // A copy one token further on: the group stays unread while the token behind it decides what
      // sort of pattern it begins.
      const Cursor after = at.advance();
      if (peek_range_limits(after, true) != 0)
        return continue_range(parser, parse_range_bound(parser));
      // The cheap look at the next group comes before at_path_fragment, which has to parse the
      // contents on a fork.
      if ((after.group(Delimiter::Parenthesis) || after.group(Delimiter::Brace)) &&
          at_path_fragment(parser)) {
        Path path = parse_path(parser, PathStyle::Expr);
        return continue_path_pat(parser, std::nullopt, std::move(path));
      }
    }
    return parse_group_pat(parser);
  }
  if (token->literal() != nullptr) return continue_range(parser, parse_range_bound(parser));
  if (const Punct* punct = token->punct()) {
    switch (punct->ch) {
    case '&': {
      PatReference pat{parser.take<Punct>(), std::nullopt, Box(Pat{})};
      // In `&mut x` the `mut` belongs to the reference and not to the binding, so it is taken
      // before the inner pattern is read.
      pat.mutability = parser.accept_keyword("mut");
      pat.pat = Box(parse_pat_no_top_alt(parser));
      return {std::move(pat)};
    }
    case '.':
      // Three characters make a range without a start, `..=9`, whose end must be there. Two make a
      // rest pattern.
      if (std::size_t limits = peek_range_limits(at, true); limits == 3) {
        PatRange range{std::nullopt, take_puncts(parser, 3), std::nullopt};
        range.end = Box(parse_range_bound(parser));
        return {std::move(range)};
      } else if (limits == 2) {
        return {PatRest{{}, take_puncts(parser, 2)}};
      }
      break;
    case '-':
      return continue_range(parser, parse_range_bound(parser));
    case '<': {
      QSelf qself = parse_qself(parser);
      Path path = parse_path_after_qself(parser, PathStyle::Expr);
      return continue_path_pat(parser, std::move(qself), std::move(path));
    }
    default:
      break;
    }
  }
  if (const Ident* ident = token->ident()) {
    const std::string_view text = ident->text;
    if (!ident->raw) {
      if (text == "_") return {PatWild{parser.take<Ident>()}};
      if (text == "ref" || text == "mut") return parse_pat_ident(parser);
      // Tested before the name case, as `true` and `false` are values to compare with and must not
      // turn into bindings.
      if (text == "true" || text == "false") return {PatExpr{Box(Expr{ExprLit{parser.take<TokenTree>()}})}};
      if (text == "const" && at.advance().group(Delimiter::Brace)) {
        Ident keyword = parser.take<Ident>();
        return {PatExpr{Box(Expr{Box(ExprBlock{std::nullopt, std::move(keyword), std::nullopt,
                                           parse_block(parser)})})}};
      }
    }
    // A name alone binds it: anything after it that continues a path, or a path keyword,
    // makes a path.
    const TokenTree* next = at.peek(1);
    // Looks for what goes on from a name: `A::B`, `S(x)`, `S { x }`, `m!(x)` or `A..=B`. A single
    // colon does not count, so the closure parameter `x: u8` ends its pattern at `x`.
    const bool path_like =
        (!ident->raw && (text == "self" || text == "Self" || text == "super" ||
                         text == "crate" || text == "$crate")) ||
        (is_joint_punct(next, ':') && is_punct(at.peek(2), ':')) ||
        (next != nullptr && next->group() != nullptr &&
         next->group()->delimiter != Delimiter::Bracket &&
         next->group()->delimiter != Delimiter::None) ||
        (is_punct(next, '!') && !is_joint_punct(next, '!')) ||
        peek_range_limits(at.advance(), true) != 0;
    // A name by itself becomes a PatIdent even where it means a constant, as `None` does; the
    // tokens alone cannot tell the two apart.
    if (!path_like && (ident->raw || !is_keyword(text))) return parse_pat_ident(parser);
  }
  if (peek_path_start(parser)) {
    Path path = parse_path(parser, PathStyle::Expr);
    return continue_path_pat(parser, std::nullopt, std::move(path));
  }
  parser.expected("pattern");
  parser.fail_expected();
}

// Printing.

void emit_attrs(TokenStream& out, const std::vector<InnerAttribute>& attrs) {
  for (const auto& attr : attrs)
    emit_all(out, attr.pound, attr.bang, attr.bracket);
}
void emit_label(TokenStream& out, const std::optional<Label>& label) {
  if (label) emit_all(out, label->name, label->colon);
}
void emit_block(TokenStream& out, const Block& block) {
  emit_group(out, block.brace, [&](TokenStream& inner) {
    emit_attrs(inner, block.attrs);
    emit(inner, block.stmts);
  });
}

template <class T>
void emit_expr(TokenStream& out, const Box<T>& expr);
template <class T>
void emit_pat(TokenStream& out, const Box<T>& pat);

// The overloads for expressions write their members in the order of the source, and an optional
// part that is absent adds nothing. A member added to a node must be written here at its place, or
// the printed tokens no longer match the parsed ones.
void emit_expr(TokenStream& out, const ExprLit& expr) {
  emit(out, expr.token);
}
void emit_expr(TokenStream& out, const ExprPath& expr) {
  emit_all(out, expr.qself, expr.path);
}
void emit_expr(TokenStream& out, const ExprUnary& expr) {
  emit_all(out, expr.op, expr.operand);
}
void emit_expr(TokenStream& out, const ExprReference& expr) {
  emit_all(out, expr.and_token, expr.raw, expr.mutability, expr.operand);
}
// No parentheses are added for precedence. A parsed tree has its own ExprParen and ExprGroup
// nodes, but a tree put together by hand with a sum under a product would print as a different
// expression.
void emit_expr(TokenStream& out, const ExprBinary& expr) {
  emit_all(out, expr.left, expr.op, expr.right);
}
void emit_expr(TokenStream& out, const ExprAssign& expr) {
  emit_all(out, expr.left, expr.op, expr.right);
}
void emit_expr(TokenStream& out, const ExprRange& expr) {
  emit_all(out, expr.start, expr.limits, expr.end);
}
void emit_expr(TokenStream& out, const ExprCast& expr) {
  emit_all(out, expr.expr, expr.as_token, expr.type);
}
void emit_expr(TokenStream& out, const ExprCall& expr) {
  emit(out, expr.func);
  // The function passed in fills the inside of the group, while the delimiters come from the node
  // itself.
  emit_group(out, expr.paren, [&](TokenStream& inner) { emit(inner, expr.args); });
}
void emit_expr(TokenStream& out, const ExprMethodCall& expr) {
  emit_all(out, expr.receiver, expr.dot, expr.method, expr.turbofish);
  emit_group(out, expr.paren, [&](TokenStream& inner) { emit(inner, expr.args); });
}
void emit_expr(TokenStream& out, const ExprField& expr) {
  emit_all(out, expr.base, expr.dot, expr.member);
}
void emit_expr(TokenStream& out, const ExprAwait& expr) {
  emit_all(out, expr.base, expr.dot, expr.await_token);
}
void emit_expr(TokenStream& out, const ExprIndex& expr) {
  emit(out, expr.expr);
  emit_group(out, expr.bracket, [&](TokenStream& inner) { emit(inner, expr.index); });
}
void emit_expr(TokenStream& out, const ExprTry& expr) {
  emit_all(out, expr.expr, expr.question);
}
void emit_expr(TokenStream& out, const ExprParen& expr) {
  emit_group(out, expr.paren, [&](TokenStream& inner) { emit(inner, expr.expr); });
}
void emit_expr(TokenStream& out, const ExprTuple& expr) {
  emit_group(out, expr.paren, [&](TokenStream& inner) { emit(inner, expr.elems); });
}
void emit_expr(TokenStream& out, const ExprArray& expr) {
  emit_group(out, expr.bracket, [&](TokenStream& inner) { emit(inner, expr.elems); });
}
void emit_expr(TokenStream& out, const ExprRepeat& expr) {
  emit_group(out, expr.bracket,
             [&](TokenStream& inner) { emit_all(inner, expr.expr, expr.semi, expr.len); });
}
void emit_expr(TokenStream& out, const ExprBlock& expr) {
  emit_label(out, expr.label);
  emit_all(out, expr.keyword, expr.move_token);
  emit_block(out, expr.block);
}
void emit_expr(TokenStream& out, const ExprIf& expr) {
  emit_all(out, expr.if_token, expr.cond);
  emit_block(out, expr.then_branch);
  emit_all(out, expr.else_token, expr.else_branch);
}
void emit_expr(TokenStream& out, const ExprLet& expr) {
  emit_all(out, expr.let_token, expr.pat, expr.eq, expr.expr);
}
void emit_expr(TokenStream& out, const ExprMatch& expr) {
  emit_all(out, expr.match_token, expr.expr);
  emit_group(out, expr.brace, [&](TokenStream& inner) {
    emit_attrs(inner, expr.attrs);
    for (const Arm& arm : expr.arms)
      emit_all(inner, arm.attrs, arm.pat, arm.if_token, arm.guard, arm.arrow.eq, arm.arrow.gt,
               arm.body, arm.comma);
  });
}
void emit_expr(TokenStream& out, const ExprLoop& expr) {
  emit_label(out, expr.label);
  emit(out, expr.loop_token);
  emit_block(out, expr.body);
}
void emit_expr(TokenStream& out, const ExprWhile& expr) {
  emit_label(out, expr.label);
  emit_all(out, expr.while_token, expr.cond);
  emit_block(out, expr.body);
}
void emit_expr(TokenStream& out, const ExprForLoop& expr) {
  emit_label(out, expr.label);
  emit_all(out, expr.for_token, expr.pat, expr.in_token, expr.expr);
  emit_block(out, expr.body);
}
void emit_expr(TokenStream& out, const ExprBreak& expr) {
  emit_all(out, expr.break_token, expr.label, expr.expr);
}
void emit_expr(TokenStream& out, const ExprContinue& expr) {
  emit_all(out, expr.continue_token, expr.label);
}
void emit_expr(TokenStream& out, const ExprReturn& expr) {
  emit_all(out, expr.return_token, expr.expr);
}
void emit_expr(TokenStream& out, const ExprStruct& expr) {
  emit_all(out, expr.qself, expr.path);
  emit_group(out, expr.brace, [&](TokenStream& inner) {
    // The pairs are walked by hand so that the parts of a field are written here. `pair.punct` is
    // the comma behind the field and may be missing after the last one.
    for (const auto& pair : expr.fields) {
      const FieldValue& field = pair.value;
      emit_all(inner, field.attrs, field.member, field.colon, field.expr, pair.punct);
    }
    emit_all(inner, expr.dot2, expr.rest);
  });
}
void emit_expr(TokenStream& out, const ExprClosure& expr) {
  emit_all(out, expr.async_token, expr.move_token, expr.or1);
  for (const auto& pair : expr.inputs) {
    const ClosureParam& param = pair.value;
    emit_all(out, param.attrs, param.pat, param.colon, param.type, pair.punct);
  }
  emit_all(out, expr.or2, expr.output, expr.body);
}
void emit_expr(TokenStream& out, const ExprInfer& expr) {
  emit(out, expr.underscore);
}
void emit_expr(TokenStream& out, const ExprGroup& expr) {
  emit_group(out, expr.group, [&](TokenStream& inner) { emit(inner, expr.expr); });
}
void emit_expr(TokenStream& out, const ExprMacro& expr) {
  emit(out, expr.mac);
}
void emit_expr(TokenStream& out, const ExprAttributed& expr) {
  emit_all(out, expr.attrs, expr.expr);
}

void emit_pat(TokenStream& out, const PatWild& pat) {
  emit(out, pat.underscore);
}
void emit_pat(TokenStream& out, const PatRest& pat) {
  emit_all(out, pat.attrs, pat.dots);
}
void emit_pat(TokenStream& out, const PatIdent& pat) {
  emit_all(out, pat.by_ref, pat.mutability, pat.ident, pat.at, pat.subpat);
}
void emit_pat(TokenStream& out, const PatExpr& pat) {
  emit(out, pat.expr);
}
void emit_pat(TokenStream& out, const PatRange& pat) {
  emit_all(out, pat.start, pat.limits, pat.end);
}
void emit_pat(TokenStream& out, const PatTupleStruct& pat) {
  emit_all(out, pat.qself, pat.path);
  emit_group(out, pat.paren, [&](TokenStream& inner) { emit(inner, pat.elems); });
}
void emit_pat(TokenStream& out, const PatStruct& pat) {
  emit_all(out, pat.qself, pat.path);
  emit_group(out, pat.brace, [&](TokenStream& inner) {
    for (const auto& pair : pat.fields) {
      const FieldPat& field = pair.value;
      emit_all(inner, field.attrs, field.member, field.colon, field.pat, pair.punct);
    }
    // The rest pattern is written inside the braces after the fields, whose last comma has been
    // written with its pair.
    if (pat.rest) emit_pat(inner, *pat.rest);
  });
}
void emit_pat(TokenStream& out, const PatTuple& pat) {
  emit_group(out, pat.paren, [&](TokenStream& inner) { emit(inner, pat.elems); });
}
void emit_pat(TokenStream& out, const PatParen& pat) {
  emit_group(out, pat.paren, [&](TokenStream& inner) { emit(inner, pat.pat); });
}
void emit_pat(TokenStream& out, const PatSlice& pat) {
  emit_group(out, pat.bracket, [&](TokenStream& inner) { emit(inner, pat.elems); });
}
void emit_pat(TokenStream& out, const PatReference& pat) {
  emit_all(out, pat.and_token, pat.mutability, pat.pat);
}
void emit_pat(TokenStream& out, const PatOr& pat) {
  emit_all(out, pat.leading_vert, pat.cases);
}
void emit_pat(TokenStream& out, const PatMacro& pat) {
  emit(out, pat.mac);
}
void emit_pat(TokenStream& out, const PatGroup& pat) {
  emit_group(out, pat.group, [&](TokenStream& inner) { emit(inner, pat.pat); });
}

// Has to stand below the overloads it calls. They are in an unnamed namespace, where
// argument-dependent lookup does not search, so the template sees only those declared before it.
template <class T>
void emit_expr(TokenStream& out, const Box<T>& expr) {
  emit_expr(out, *expr);
}
template <class T>
void emit_pat(TokenStream& out, const Box<T>& pat) {
  emit_pat(out, *pat);
}

void emit_stmt(TokenStream& out, const Local& local) {
  emit_all(out, local.attrs, local.let_token, local.pat, local.colon, local.type);
  if (local.init)
    emit_all(out, local.init->eq, local.init->expr, local.init->else_token, local.init->diverge);
  emit(out, local.semi);
}
// The attributes need no separate step, since parse_item put their tokens at the front of the
// list.
void emit_stmt(TokenStream& out, const StmtItem& item) {
  emit(out, item.tokens);
}
void emit_stmt(TokenStream& out, const StmtExpr& stmt) {
  emit_all(out, stmt.attrs, stmt.expr, stmt.semi);
}
void emit_stmt(TokenStream& out, const StmtEmpty& stmt) {
  emit(out, stmt.semi);
}

} // namespace

// The kind held by the node picks the overload. A kind stored in a Box goes through the template
// for boxes first, which unwraps it.
void to_tokens(const Expr& expr, TokenStream& out) {
  visit([&out](const auto& kind) { emit_expr(out, kind); }, expr.kind);
}

void to_tokens(const Pat& pat, TokenStream& out) {
  visit([&out](const auto& kind) { emit_pat(out, kind); }, pat.kind);
}

void to_tokens(const Stmt& stmt, TokenStream& out) {
  visit([&out](const auto& kind) { emit_stmt(out, kind); }, stmt.kind);
}

void to_tokens(const Block& block, TokenStream& out) {
  emit_block(out, block);
}

Expr parse_expr(Parser& parser) {
  // Most array lengths and discriminants are one literal or one name, alone in their group or
  // before the item's next `,`: those need no climb through the levels of precedence.
  const Cursor& at = parser.cursor();
  const TokenTree* token = at.token();
  const TokenTree* next = at.peek(1);
  // With nothing or a comma behind it, the token is the whole expression. The shortcut must build
  // the same node as the long way: an ExprLit for `3`, an ExprPath with one segment for `N`.
  if (token != nullptr && (next == nullptr || is_punct(next, ','))) {
    if (token->literal() != nullptr) return {ExprLit{parser.take<TokenTree>()}};
    const Ident* ident = token->ident();
    // Keywords and `$crate` take the long way, where parse_primary and parse_path know their
    // special forms.
    if (ident != nullptr && (ident->raw || !is_keyword(ident->text)) &&
        std::string_view(ident->text) != "$crate") {
      Path path;
      path.segments.push_value(make_segment(parser.take<Ident>()));
      return {ExprPath{std::nullopt, std::move(path)}};
    }
  }
  return parse_expr_in(parser, anywhere);
}

Pat parse_pat(Parser& parser) {
  std::optional<Punct> leading;
  if (at_single_bar(parser.cursor())) leading = parser.take<Punct>();
  Pat first = parse_pat_no_top_alt(parser);
  // Without a bar the pattern is returned as it is. A PatOr therefore means that a bar was
  // written, and `| A` gives one with a single case, so that its leading bar is printed again.
  if (!leading && !at_single_bar(parser.cursor())) return first;
  PatOr alternatives{leading, {}};
  alternatives.cases.push_value(std::move(first));
  while (at_single_bar(parser.cursor())) {
    // The bar goes in before the next pattern, which keeps values and separators alternating in
    // the list.
    alternatives.cases.push_punct(parser.take<Punct>());
    alternatives.cases.push_value(parse_pat_no_top_alt(parser));
  }
  return {std::move(alternatives)};
}

namespace {

// What a macro fragment in an invisible group holds when it stands as a const argument: a
// literal, a negated literal or a block (`$l:literal`, `$b:block`), or an expression that is
// no type (`$e:expr`). A type or a path prints the same read either way and is left to the
// type grammar.
bool group_holds_const_argument(Parser& parser) {
  Parser fork = parser.fork();
  Parser::DepthGuard guard(fork);
  Parser inner = fork.enter_group();
  const TokenTree* first = inner.cursor().token();
  // An empty group is no argument at all and is left to the type grammar.
  if (first == nullptr) return false;
  if (first->literal() != nullptr || is_punct(first, '-') || is_keyword_token(first, "true") ||
      is_keyword_token(first, "false"))
    return true;
  if (const Group* group = first->group()) {
    if (group->delimiter == Delimiter::Brace) return true;
    // One fragment can be passed on through a second macro and arrive in two invisible groups, so
    // a group that is the sole content is looked into in turn.
    if (group->delimiter == Delimiter::None && inner.cursor().remaining() == 1)
      return group_holds_const_argument(inner);
  }
  try {
    // A trial on the fork: `Vec<u8>` is used up whole and is a type, while `a * b` leaves `* b`
    // unread after the type `a` and so must be an expression.
    parse_type(inner);
    return !inner.eof();
  } catch (const ParseError&) {
    return true;
  }
}

} // namespace

bool peek_const_argument(Parser& parser) {
  const Cursor& at = parser.cursor();
  const TokenTree* token = at.token();
  if (token == nullptr) return false;
  if (token->literal() != nullptr || is_keyword_token(token, "true") ||
      is_keyword_token(token, "false"))
    return true;
  if (const Group* group = token->group()) {
    if (group->delimiter == Delimiter::Brace) return true;
    return group->delimiter == Delimiter::None && group_holds_const_argument(parser);
  }
  // A minus counts when a literal or an invisible group follows, as in `-4`. The token behind the
  // group's content is not looked at here.
  if (is_punct(token, '-')) {
    const TokenTree* next = at.peek(1);
    if (next == nullptr) return false;
    return next->literal() != nullptr ||
           (next->group() != nullptr && next->group()->delimiter == Delimiter::None);
  }
  // A plain name ends up here, since nothing in its tokens shows whether it stands for a type or a
  // constant.
  return false;
}

// Accepts more than peek_const_argument announces: a path such as `N` is read here too, for a
// caller that already knows a constant must follow.
Expr parse_const_argument(Parser& parser) {
  const TokenTree* token = parser.cursor().token();
  if (is_punct(token, '-')) {
    Punct minus = parser.take<Punct>();
    Parser::DepthGuard guard(parser);
    return {ExprUnary{minus, Box(parse_const_argument(parser))}};
  }
  if (token != nullptr) {
    if (const Group* group = token->group()) {
      // Braces are read as a full block, so `{ 1 + 2 }` may hold any expression, where an argument
      // without braces is limited to a literal, its negation, a fragment or a path.
      if (group->delimiter == Delimiter::Brace) return parse_block_expr(parser, std::nullopt);
      if (group->delimiter == Delimiter::None) return parse_group_expr(parser);
    }
    if (token->literal() != nullptr || is_keyword_token(token, "true") ||
        is_keyword_token(token, "false"))
      return {ExprLit{parser.take<TokenTree>()}};
  }
  if (!peek_path_start(parser)) {
    parser.expected("const argument");
    parser.fail_expected();
  }
  return {ExprPath{std::nullopt, parse_path(parser, PathStyle::Expr)}};
}

// The second parameter carries no value. It selects the overload by the wanted type, as functions
// cannot be overloaded on their return type alone.
Expr parse_node(Parser& parser, std::type_identity<Expr>) {
  return parse_expr(parser);
}

Pat parse_node(Parser& parser, std::type_identity<Pat>) {
  return parse_pat(parser);
}

} // namespace velk::syntax
