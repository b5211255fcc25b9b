#include "platform/syntax/expressions.hpp"

#include "platform/syntax/parse_lists.hpp"
#include "platform/syntax/print.hpp"

namespace velk::syntax {

using tokens::Delimiter;
using tokens::Group;
using tokens::Ident;
using tokens::Punct;
using tokens::TokenStream;

namespace {

// Binding strength of the binary operators, loosest first; `as` binds tighter than all of them
// and looser than the prefix operators.
enum Precedence : int {
  Or = 1,
  And,
  Compare,
  BitOr,
  BitXor,
  BitAnd,
  Shift,
  Sum,
  Product,
  Cast,
};

struct BinaryOperator {
  std::size_t length; // characters, each a punct
  int precedence;
};

// The binary operator at the cursor, read from joint puncts. Assignments and ranges are not
// among them: no expression a derive input holds uses them.
std::optional<BinaryOperator> peek_binary_operator(const Cursor& cursor) {
  const auto* first = cursor.token();
  const Punct* punct = first != nullptr ? first->punct() : nullptr;
  if (punct == nullptr) return std::nullopt;
  const auto* second = cursor.peek(1);
  const bool joint = punct->spacing == tokens::Spacing::Joint;
  auto followed_by = [&](char ch) { return joint && is_punct(second, ch); };
  // A compound assignment (`+=`, `<<=`...) is no operator here.
  auto unless_assign = [&](std::size_t length, int precedence) -> std::optional<BinaryOperator> {
    const auto* last = cursor.peek(length - 1);
    if (is_joint_punct(last, last->punct()->ch) && is_punct(cursor.peek(length), '='))
      return std::nullopt;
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
    if (followed_by('<')) return unless_assign(2, Shift);
    if (followed_by('=')) return BinaryOperator{2, Compare};
    return BinaryOperator{1, Compare};
  case '>':
    if (followed_by('>')) return unless_assign(2, Shift);
    if (followed_by('=')) return BinaryOperator{2, Compare};
    return BinaryOperator{1, Compare};
  case '&':
    if (followed_by('&')) return BinaryOperator{2, And};
    return unless_assign(1, BitAnd);
  case '|':
    if (followed_by('|')) return BinaryOperator{2, Or};
    return unless_assign(1, BitOr);
  case '=':
    if (followed_by('=')) return BinaryOperator{2, Compare};
    return std::nullopt;
  case '!':
    if (followed_by('=')) return BinaryOperator{2, Compare};
    return std::nullopt;
  default:
    return std::nullopt;
  }
}

// A left-leaning chain (`1 + 1 + ...`) is built by a loop, not by recursion, but printing and
// destroying it recurse once per link, so a chain is bounded too.
constexpr std::size_t max_chain = 4096;

Expr parse_unary(Parser& parser);

// The parser at the parentheses.
Punctuated<Expr, Punct> parse_arguments(Parser& parser) {
  Parser inner = parser.enter_group(Delimiter::Parenthesis);
  Punctuated<Expr, Punct> args;
  while (!inner.eof()) {
    args.push_value(parse_expr(inner));
    auto comma = inner.accept_punct(',');
    if (!comma) break;
    args.push_punct(*comma);
  }
  inner.expect_end();
  return args;
}

// The parser at the group.
Expr parse_group_expr(Parser& parser) {
  if (parser.cursor().group(Delimiter::Brace))
    return {ExprBlock{std::nullopt, parser.take<Group>()}};
  Parser inner = parser.enter_group();
  Delimiters delimiters = inner.delimiters();
  if (delimiters.delimiter == Delimiter::None) {
    Expr expr = parse_expr(inner);
    inner.expect_end();
    return {ExprGroup{delimiters, Box(std::move(expr))}};
  }
  if (delimiters.delimiter == Delimiter::Parenthesis) {
    if (inner.eof()) return {ExprTuple{delimiters, {}}};
    Expr first = parse_expr(inner);
    if (inner.eof()) return {ExprParen{delimiters, Box(std::move(first))}};
    ExprTuple tuple{delimiters, {}};
    tuple.elems.push_value(std::move(first));
    parse_terminated(inner, tuple.elems, separator(','), parse_expr);
    inner.expect_end();
    return {std::move(tuple)};
  }
  // Brackets: an array, or `[x; N]`.
  ExprArray array{delimiters, {}};
  if (inner.eof()) return {std::move(array)};
  Expr first = parse_expr(inner);
  if (auto semi = inner.accept_punct(';')) {
    Expr len = parse_expr(inner);
    inner.expect_end();
    return {ExprRepeat{delimiters, Box(std::move(first)), *semi, Box(std::move(len))}};
  }
  array.elems.push_value(std::move(first));
  parse_terminated(inner, array.elems, separator(','), parse_expr);
  inner.expect_end();
  return {std::move(array)};
}

Expr parse_primary(Parser& parser) {
  const auto* token = parser.cursor().token();
  if (token != nullptr) {
    if (token->literal() != nullptr || is_keyword_token(token, "true") ||
        is_keyword_token(token, "false"))
      return {ExprLit{parser.take_token()}};
    if (token->group() != nullptr) return parse_group_expr(parser);
    if ((is_keyword_token(token, "unsafe") || is_keyword_token(token, "const")) &&
        parser.cursor().advance().group(Delimiter::Brace)) {
      Ident keyword = parser.take_any_ident();
      return {ExprBlock{std::move(keyword), parser.take_whole_group()}};
    }
    if (is_punct(token, '<')) {
      QSelf qself = parse_qself(parser);
      return {ExprPath{std::move(qself), parse_path_after_qself(parser, PathStyle::Expr)}};
    }
  }
  if (peek_path_start(parser)) {
    Path path = parse_path(parser, PathStyle::Expr);
    const auto* bang = parser.cursor().token();
    if (is_punct(bang, '!') && !is_joint_punct(bang, '!')) {
      auto group = parser.cursor().advance().group();
      if (group && group->value.delimiter != Delimiter::None) {
        Punct bang_punct = parser.take<Punct>();
        return {ExprMacro{Macro{std::move(path), bang_punct, parser.take<Group>()}}};
      }
    }
    return {ExprPath{std::nullopt, std::move(path)}};
  }
  parser.expected("expression");
  parser.fail_expected();
}

Expr parse_postfix(Parser& parser, Expr expr) {
  for (std::size_t links = 0;; ++links) {
    if (links > max_chain) parser.fail("expression too long");
    const auto* token = parser.cursor().token();
    if (token == nullptr) return expr;
    if (const Group* group = token->group()) {
      if (group->delimiter == Delimiter::Parenthesis) {
        Delimiters paren = delimiters_of(*group);
        expr = {ExprCall{Box(std::move(expr)), paren, parse_arguments(parser)}};
        continue;
      }
      if (group->delimiter == Delimiter::Bracket) {
        Parser inner = parser.enter_group();
        Expr index = parse_expr(inner);
        inner.expect_end();
        expr = {ExprIndex{Box(std::move(expr)), inner.delimiters(), Box(std::move(index))}};
        continue;
      }
      return expr;
    }
    if (is_punct(token, '?')) {
      expr = {ExprTry{Box(std::move(expr)), parser.expect_punct('?')}};
      continue;
    }
    // `.` but not `..`.
    if (!is_punct(token, '.') || is_joint_punct(token, '.')) return expr;
    Punct dot = parser.expect_punct('.');
    if (parser.cursor().literal()) {
      expr = {ExprField{Box(std::move(expr)), dot, parser.take_token()}};
      continue;
    }
    Ident member = parser.take_any_ident();
    std::optional<Box<AngleBracketedArgs>> turbofish;
    if (parser.peek_punct2(':', ':')) {
      PathSep colon2 = parser.expect_path_sep();
      turbofish = Box(parse_angle_bracketed(parser, colon2));
    }
    if (auto args = parser.cursor().group(Delimiter::Parenthesis)) {
      Delimiters paren = delimiters_of(args->value);
      expr = {ExprMethodCall{Box(std::move(expr)), dot, std::move(member), std::move(turbofish),
                             paren, parse_arguments(parser)}};
      continue;
    }
    if (turbofish) parser.fail_expected();
    expr = {ExprField{Box(std::move(expr)), dot, tokens::TokenTree(std::move(member))}};
  }
}

Expr parse_unary(Parser& parser) {
  Parser::DepthGuard guard(parser);
  const auto* token = parser.cursor().token();
  if (is_punct(token, '-') || is_punct(token, '!') || is_punct(token, '*')) {
    Punct op = parser.take<Punct>();
    return {ExprUnary{op, Box(parse_unary(parser))}};
  }
  if (is_punct(token, '&')) {
    Punct and_token = parser.take<Punct>();
    auto mutability = parser.accept_keyword("mut");
    return {ExprReference{and_token, std::move(mutability), Box(parse_unary(parser))}};
  }
  return parse_postfix(parser, parse_primary(parser));
}

Expr parse_binary(Parser& parser, int min_precedence) {
  Expr left = parse_unary(parser);
  for (std::size_t links = 0;; ++links) {
    if (links > max_chain) parser.fail("expression too long");
    if (min_precedence <= Cast && parser.peek_keyword("as")) {
      Ident as_token = parser.take_any_ident();
      left = {ExprCast{Box(std::move(left)), std::move(as_token), Box(parse_type(parser, false))}};
      continue;
    }
    auto op = peek_binary_operator(parser.cursor());
    if (!op || op->precedence < min_precedence) return left;
    std::vector<Punct> puncts;
    for (std::size_t i = 0; i < op->length; ++i)
      puncts.push_back(*parser.take_token().punct());
    Expr right = parse_binary(parser, op->precedence + 1);
    left = {ExprBinary{Box(std::move(left)), std::move(puncts), Box(std::move(right))}};
    if (op->precedence == Compare) {
      // Comparisons do not chain: `a < b < c` is refused as the compiler refuses it.
      auto next = peek_binary_operator(parser.cursor());
      if (next && next->precedence == Compare)
        parser.fail("comparison operators cannot be chained");
    }
  }
}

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
  emit_all(out, expr.and_token, expr.mutability, expr.operand);
}
void emit_expr(TokenStream& out, const ExprBinary& expr) {
  emit_all(out, expr.left, expr.op, expr.right);
}
void emit_expr(TokenStream& out, const ExprCast& expr) {
  emit_all(out, expr.expr, expr.as_token, expr.type);
}
void emit_expr(TokenStream& out, const ExprCall& expr) {
  emit(out, expr.func);
  emit_group(out, expr.paren, [&](TokenStream& inner) { emit(inner, expr.args); });
}
void emit_expr(TokenStream& out, const ExprMethodCall& expr) {
  emit_all(out, expr.receiver, expr.dot, expr.method, expr.turbofish);
  emit_group(out, expr.paren, [&](TokenStream& inner) { emit(inner, expr.args); });
}
void emit_expr(TokenStream& out, const ExprField& expr) {
  emit_all(out, expr.base, expr.dot, expr.member);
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
  emit_all(out, expr.keyword, expr.block);
}
void emit_expr(TokenStream& out, const ExprGroup& expr) {
  emit_group(out, expr.group, [&](TokenStream& inner) { emit(inner, expr.expr); });
}
void emit_expr(TokenStream& out, const ExprMacro& expr) {
  emit(out, expr.mac);
}

} // namespace

void to_tokens(const Expr& expr, TokenStream& out) {
  std::visit([&out](const auto& kind) { emit_expr(out, kind); }, expr.kind);
}

Expr parse_expr(Parser& parser) {
  return parse_binary(parser, Or);
}

bool peek_const_argument(Parser& parser) {
  const auto* token = parser.cursor().token();
  if (token == nullptr) return false;
  if (token->literal() != nullptr || is_keyword_token(token, "true") ||
      is_keyword_token(token, "false"))
    return true;
  if (const Group* group = token->group()) return group->delimiter == Delimiter::Brace;
  if (is_punct(token, '-')) {
    const auto* next = parser.cursor().peek(1);
    return next != nullptr && next->literal() != nullptr;
  }
  return false;
}

Expr parse_const_argument(Parser& parser) {
  const auto* token = parser.cursor().token();
  if (is_punct(token, '-')) {
    Punct minus = parser.expect_punct('-');
    return {ExprUnary{minus, Box(Expr{ExprLit{parser.take_token()}})}};
  }
  if (token != nullptr && token->group() != nullptr)
    return {ExprBlock{std::nullopt, parser.take_whole_group()}};
  return {ExprLit{parser.take_token()}};
}

Expr parse_node(Parser& parser, std::type_identity<Expr>) {
  return parse_expr(parser);
}

} // namespace velk::syntax
