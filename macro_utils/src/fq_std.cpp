#include "macro_utils/src/fq_std.hpp"

#include "platform/tokens/quote.hpp"

#include <string_view>

namespace velk {

namespace {

// The nine tokens of `::core::MODULE::TRAIT`, all at the call site.
tokens::TokenStream core_path(std::string_view module_word, std::string_view trait_word) {
  tokens::TokenStream path;
  path.trees.reserve(9);
  tokens::append_path_separator(path);
  tokens::append_ident(path, "core");
  tokens::append_path_separator(path);
  tokens::append_ident(path, module_word);
  tokens::append_path_separator(path);
  tokens::append_ident(path, trait_word);
  return path;
}

// The paths are the same at every call, so each is made once and copied from then on. The copy
// cannot fail halfway: the words are short enough to need no allocation of their own, so only
// growing `out` can fail, and then before any tree is added.
void append_copy(tokens::TokenStream& out, const tokens::TokenStream& path) {
  out.trees.insert(out.trees.end(), path.trees.begin(), path.trees.end());
}

} // namespace

void to_tokens(FQClone, tokens::TokenStream& out) {
  static const tokens::TokenStream path = core_path("clone", "Clone");
  append_copy(out, path);
}
void to_tokens(FQSend, tokens::TokenStream& out) {
  static const tokens::TokenStream path = core_path("marker", "Send");
  append_copy(out, path);
}
void to_tokens(FQSync, tokens::TokenStream& out) {
  static const tokens::TokenStream path = core_path("marker", "Sync");
  append_copy(out, path);
}

} // namespace velk
