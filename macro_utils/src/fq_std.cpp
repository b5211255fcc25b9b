/*
 * Writes the absolute path of a core trait: each overload supplies only the module and trait
 * words, and one helper builds the tokens for all of them.
 */
#include "macro_utils/src/fq_std.hpp"

#include "platform/tokens/quote.hpp"

#include <string_view>

namespace velk {

namespace {

void append_core_path(tokens::TokenStream& out, std::string_view module_word,
                      std::string_view trait_word) {
  // Built apart and appended loose: `out` changes only in the last step.
  tokens::TokenStream path;
  // Three segments, each a two-token `::` and one identifier, make the nine trees, so the vector
  // need not grow while the path is built.
  path.trees.reserve(9);
  tokens::append_path_separator(path);
  tokens::append_ident(path, "core");
  tokens::append_path_separator(path);
  tokens::append_ident(path, module_word);
  tokens::append_path_separator(path);
  tokens::append_ident(path, trait_word);
  tokens::append(out, std::move(path));
}

} // namespace

void to_tokens(FQClone, tokens::TokenStream& out) {
  append_core_path(out, "clone", "Clone");
}
void to_tokens(FQSend, tokens::TokenStream& out) {
  append_core_path(out, "marker", "Send");
}
void to_tokens(FQSync, tokens::TokenStream& out) {
  append_core_path(out, "marker", "Sync");
}

} // namespace velk
