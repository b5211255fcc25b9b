#pragma once

// Helpers shared by the fuzz targets: a failed check reports what broke and stops the process,
// so that libFuzzer keeps the input, and the replay driver fails its test.

#include "platform/tokens/printer.hpp"
#include "platform/tokens/token_stream.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace velk::fuzz {

[[noreturn]] inline void fail(std::string_view what, std::string_view detail = {}) {
  std::fprintf(stderr, "fuzz check failed: %.*s\n", static_cast<int>(what.size()), what.data());
  if (!detail.empty()) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(detail.size()), detail.data());
  }
  std::abort();
}

inline void check(bool condition, std::string_view what, std::string_view detail = {}) {
  if (!condition) fail(what, detail);
}

// A copy of `stream` with every span at the call site, for comparing tokens spans aside.
inline tokens::TokenStream without_spans(const tokens::TokenStream& stream) {
  tokens::TokenStream out;
  out.trees.reserve(stream.size());
  for (const tokens::TokenTree& tree : stream) {
    tokens::TokenTree copy = tree;
    copy.set_span(tokens::Span::call_site());
    if (tokens::Group* group = copy.group()) group->stream = without_spans(group->stream);
    out.push_back(std::move(copy));
  }
  return out;
}

// True when some token of `stream`, at any depth, is the identifier `text`.
inline bool contains_ident(const tokens::TokenStream& stream, std::string_view text) {
  for (const tokens::TokenTree& tree : stream) {
    if (tree.is_ident(text)) return true;
    if (const tokens::Group* group = tree.group()) {
      if (contains_ident(group->stream, text)) return true;
    }
  }
  return false;
}

} // namespace velk::fuzz
