#pragma once

// Helpers for the syntax tests: lexing test inputs and comparing token streams.

#include "platform/tokens/lexer.hpp"
#include "platform/tokens/token_stream.hpp"

#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace velk::syntax::testing {

inline tokens::TokenStream lex_text(std::string_view text,
                                    tokens::SpanMode spans = tokens::SpanMode::Outside) {
  auto result = tokens::lex(text, {.spans = spans});
  if (auto* error = std::get_if<tokens::LexError>(&result)) {
    ADD_FAILURE() << "test input does not lex: " << error->message << "\n" << text;
    return {};
  }
  return std::get<tokens::TokenStream>(std::move(result));
}

// A readable, unambiguous form for failure messages: a space after every token but a joint
// punct, raw identifiers with `r#`, invisible groups as `⟦ ⟧`.
inline void dump_to(std::string& out, const tokens::TokenStream& stream) {
  for (const auto& tree : stream) {
    if (const auto* ident = tree.ident()) {
      out += ident->raw ? "r#" + ident->text : ident->text;
    } else if (const auto* punct = tree.punct()) {
      out += punct->ch;
      if (punct->spacing == tokens::Spacing::Joint) continue;
    } else if (const auto* literal = tree.literal()) {
      out += literal->text;
    } else if (const auto* group = tree.group()) {
      static constexpr std::string_view open[] = {"(", "{", "[", "⟦"};
      static constexpr std::string_view close[] = {")", "}", "]", "⟧"};
      const auto index = static_cast<std::size_t>(group->delimiter);
      out += open[index];
      out += ' ';
      dump_to(out, group->stream);
      out += close[index];
    }
    out += ' ';
  }
}

inline std::string dump(const tokens::TokenStream& stream) {
  std::string out;
  dump_to(out, stream);
  if (!out.empty()) out.pop_back();
  return out;
}

// The same stream with every span at the call site, for comparing token kinds, texts, spacing
// and delimiters alone.
inline tokens::TokenStream without_spans(tokens::TokenStream stream) {
  for (auto& tree : stream.trees) {
    tree.set_span(tokens::Span::call_site());
    if (auto* group = tree.group()) group->stream = without_spans(std::move(group->stream));
  }
  return stream;
}

// `stream` inside `count` groups of `delimiter`, one in the other: nesting deeper than the lexer
// reads (its own limit counts every group of a text), as a compiler's stream may hold.
inline tokens::TokenStream nest_in_groups(tokens::TokenStream stream, tokens::Delimiter delimiter,
                                          std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    tokens::TokenStream outer;
    outer.push_back(tokens::Group{delimiter, std::move(stream), tokens::Span::call_site()});
    stream = std::move(outer);
  }
  return stream;
}

// `before`, then `middle`, then `after`, as one stream.
inline tokens::TokenStream splice(tokens::TokenStream before, tokens::TokenStream middle,
                                  const tokens::TokenStream& after) {
  for (auto& tree : middle.trees)
    before.push_back(std::move(tree));
  for (const auto& tree : after.trees)
    before.push_back(tree);
  return before;
}

// Every token of `stream`, groups included, in reading order.
template <class F>
void for_each_token(const tokens::TokenStream& stream, F&& visit) {
  for (const auto& tree : stream) {
    visit(tree);
    if (const auto* group = tree.group()) for_each_token(group->stream, visit);
  }
}

} // namespace velk::syntax::testing
