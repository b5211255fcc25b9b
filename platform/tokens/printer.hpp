#pragma once

#include "platform/tokens/token_stream.hpp"

#include <string>

// Token trees back to Rust source text, for tests, messages and tools.
//
// Contract: the printed text of any stream the lexer makes lexes back into the same tokens, spans
// aside. Tokens are written apart by one space, except after a Joint punct (so `::`, `->` and
// `'a` stay whole), after an opening delimiter and before a closing one. What the lexer never
// makes cannot always come back: a Joint punct with no punct after it comes back Alone, a `/`
// Joint before `/` or `*` is written apart (together they would open a comment), and a
// None-delimited group prints its contents only, so its trees come back loose.
namespace velk::tokens {

std::string to_string(const TokenStream& stream);
std::string to_string(const TokenTree& tree);

} // namespace velk::tokens
