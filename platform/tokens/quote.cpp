#include "platform/tokens/quote.hpp"

#include "platform/tokens/lexer.hpp"
#include "platform/tokens/unicode.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace velk::tokens {

namespace {

bool is_identifier_text(std::string_view text) {
  if (text.empty() || find_invalid_utf8(text) != std::string_view::npos) return false;
  Decoded decoded = decode_utf8(text, 0);
  if (decoded.code_point != '_' && !is_xid_start(decoded.code_point)) return false;
  for (std::size_t at = decoded.length; at < text.size(); at += decoded.length) {
    decoded = decode_utf8(text, at);
    if (!is_xid_continue(decoded.code_point)) return false;
  }
  return true;
}

bool is_punct_char(char ch) {
  return std::string_view("!#$%&'*+,-./:;<=>?@^|~").find(ch) != std::string_view::npos;
}

void copy_with_span(const TokenStream& from, Span span, TokenStream& out);

void copy_tree_with_span(const TokenTree& tree, Span span, TokenStream& out) {
  if (const Group* group = tree.group()) {
    TokenStream inner;
    inner.trees.reserve(group->stream.size());
    copy_with_span(group->stream, span, inner);
    out.push_back(Group{group->delimiter, std::move(inner), span});
    return;
  }
  TokenTree copy = tree;
  copy.set_span(span);
  out.push_back(std::move(copy));
}

void copy_with_span(const TokenStream& from, Span span, TokenStream& out) {
  for (const TokenTree& tree : from)
    copy_tree_with_span(tree, span, out);
}

using Values = std::initializer_list<std::pair<std::string_view, TokenStream>>;

// Template trees are ours, lexed with at most max_group_depth levels, so recursion is bounded.
void expand_into(const TokenStream& tokens, Values values, Span span, TokenStream& out) {
  const std::vector<TokenTree>& trees = tokens.trees;
  for (std::size_t i = 0; i < trees.size(); ++i) {
    const TokenTree& tree = trees[i];
    if (tree.is_punct('#') && i + 1 < trees.size() && trees[i + 1].ident() != nullptr &&
        !trees[i + 1].ident()->raw) {
      const std::string_view name = trees[i + 1].ident()->text;
      const auto* value = std::find_if(values.begin(), values.end(),
                                       [&](const auto& entry) { return entry.first == name; });
      if (value == values.end()) {
        throw std::logic_error("template interpolation `#" + std::string(name) + "` is not given");
      }
      out.trees.insert(out.trees.end(), value->second.trees.begin(), value->second.trees.end());
      ++i;
      continue;
    }
    if (const Group* group = tree.group()) {
      TokenStream inner;
      expand_into(group->stream, values, span, inner);
      out.push_back(Group{group->delimiter, std::move(inner), span});
      continue;
    }
    copy_tree_with_span(tree, span, out);
  }
}

} // namespace

void to_tokens(const Ident& ident, TokenStream& out) {
  out.push_back(ident);
}
void to_tokens(const Punct& punct, TokenStream& out) {
  out.push_back(punct);
}
void to_tokens(const Literal& literal, TokenStream& out) {
  out.push_back(literal);
}
void to_tokens(const Group& group, TokenStream& out) {
  out.push_back(group);
}
void to_tokens(const TokenTree& tree, TokenStream& out) {
  out.push_back(tree);
}
void to_tokens(const TokenStream& stream, TokenStream& out) {
  out.trees.insert(out.trees.end(), stream.trees.begin(), stream.trees.end());
}

Ident format_ident(std::string_view text, Span span) {
  const bool raw = text.starts_with("r#");
  const std::string_view name = raw ? text.substr(2) : text;
  if (!is_identifier_text(name)) {
    throw std::invalid_argument("`" + std::string(text) + "` is not a valid identifier");
  }
  if (raw &&
      (name == "_" || name == "crate" || name == "self" || name == "super" || name == "Self")) {
    throw std::invalid_argument("`" + std::string(name) + "` cannot be a raw identifier");
  }
  return Ident{std::string(name), raw, span};
}

void append_ident(TokenStream& out, std::string_view text, Span span) {
  out.push_back(format_ident(text, span));
}

void append_punct(TokenStream& out, char ch, Spacing spacing, Span span) {
  if (!is_punct_char(ch)) {
    throw std::invalid_argument(std::string("`") + ch + "` is not a punctuation character");
  }
  out.push_back(Punct{ch, spacing, span});
}

void append_path_separator(TokenStream& out, Span span) {
  out.push_back(Punct{':', Spacing::Joint, span});
  out.push_back(Punct{':', Spacing::Alone, span});
}

void append_lifetime(TokenStream& out, std::string_view lifetime, Span span) {
  if (!lifetime.starts_with('\'')) {
    throw std::invalid_argument("`" + std::string(lifetime) + "` is not a lifetime");
  }
  Ident ident = format_ident(lifetime.substr(1), span);
  out.push_back(Punct{'\'', Spacing::Joint, span});
  out.push_back(std::move(ident));
}

void append_group(TokenStream& out, Delimiter delimiter, TokenStream inner, Span span) {
  out.push_back(Group{delimiter, std::move(inner), span});
}

void append_string(TokenStream& out, std::string_view value, Span span) {
  out.push_back(Literal::string(value, span));
}

void append(TokenStream& out, TokenStream loose) {
  out.extend(std::move(loose));
}

Template::Template(std::string_view rust_source) {
  LexResult lexed = lex(rust_source, {.spans = SpanMode::CallSite});
  if (const LexError* error = std::get_if<LexError>(&lexed)) {
    throw std::logic_error("template does not lex: " + error->message + ": " +
                           std::string(rust_source));
  }
  tokens_ = std::move(std::get<TokenStream>(lexed));
}

TokenStream Template::expand(Values values, Span span) const {
  TokenStream out;
  out.trees.reserve(tokens_.size());
  expand_into(tokens_, values, span, out);
  return out;
}

} // namespace velk::tokens
