/*
 * Turns token trees into text by walking them depth first and appending to one string. A small
 * state records what was written last, and it alone decides whether the next tree gets a space in
 * front. The string conversions each start from a fresh state, and the stream operators for trees
 * go through them; spans get a short description of their own.
 */
#include "platform/tokens/printer.hpp"

#include <ostream>

namespace velk::tokens {

namespace {

struct Printer {
  std::string out;
  // What was written last decides whether the next token needs a space before it.
  enum class After : std::uint8_t {
    Nothing,
    OpenDelimiter,
    JointPunct,
    Token
  } after = After::Nothing;
  char last_punct = 0;

  // Must run before the text of `next` is appended and before `after` changes. For `a::b` the
  // first `:` follows a Token and gets a space, the second follows a Joint punct and gets none, so
  // the text is `a :: b`.
  void separate(const TokenTree& next) {
    switch (after) {
    case After::Nothing:
    case After::OpenDelimiter:
      return;
    case After::JointPunct:
      if (last_punct == '/' && (next.is_punct('/') || next.is_punct('*'))) out += ' ';
      return;
    case After::Token:
      out += ' ';
      return;
    }
  }

  void print(const TokenStream& stream) {
    for (const TokenTree& tree : stream)
      print(tree);
  }

  // Recursion follows the nesting of groups, which the lexer bounds.
  void print(const TokenTree& tree) {
    if (const Printed* printed = tree.printed()) {
      print(printed->run->tokens);
      return;
    }
    if (const Group* group = tree.group()) {
      // No separate() here: the state before the group carries over to its first child, which asks
      // for its own space.
      if (group->delimiter == Delimiter::None) {
        print(group->stream);
        return;
      }
      separate(tree);
      const bool paren = group->delimiter == Delimiter::Parenthesis;
      const bool bracket = group->delimiter == Delimiter::Bracket;
      out += paren ? '(' : bracket ? '[' : '{';
      after = After::OpenDelimiter;
      print(group->stream);
      out += paren ? ')' : bracket ? ']' : '}';
      // Replaces the state the contents left. After an empty `()` it would still be OpenDelimiter,
      // and the next token would stick to the parenthesis.
      after = After::Token;
      return;
    }
    separate(tree);
    if (const Ident* ident = tree.ident()) {
      if (ident->raw) out += "r#";
      out += ident->text;
      after = After::Token;
    } else if (const Punct* punct = tree.punct()) {
      out += punct->ch;
      last_punct = punct->ch;
      after = punct->spacing == Spacing::Joint ? After::JointPunct : After::Token;
    } else {
      out += tree.literal()->text;
      after = After::Token;
    }
  }
};

} // namespace

std::string to_string(const TokenStream& stream) {
  Printer printer;
  printer.print(stream);
  // A member of a local is not moved implicitly on return, so without std::move the text would be
  // copied.
  return std::move(printer.out);
}

std::string to_string(const TokenTree& tree) {
  Printer printer;
  printer.print(tree);
  return std::move(printer.out);
}

std::ostream& operator<<(std::ostream& out, const TokenStream& stream) {
  return out << to_string(stream);
}

std::ostream& operator<<(std::ostream& out, const TokenTree& tree) {
  return out << to_string(tree);
}

std::ostream& operator<<(std::ostream& out, const Span& span) {
  switch (span.kind) {
  case SpanKind::CallSite:
    return out << "call site";
  case SpanKind::Compiler:
    return out << "compiler span #" << span.handle;
  case SpanKind::Outside:
    return out << "bytes " << span.begin << ".." << span.end;
  }
  return out;
}

} // namespace velk::tokens
