#pragma once

#include "platform/tokens/token_stream.hpp"

// Fully qualified paths to traits of the core crate, for generated code that must name them
// whatever the user's scope holds: each value writes its path from the root, `::core::...`.
namespace velk {

struct FQClone {};
struct FQSend {};
struct FQSync {};

// Each appends nine loose tokens at the call site to `out`, leaving its earlier tokens as they
// are: `:` Joint, `:` Alone, `core`, `:` Joint, `:` Alone, the module word, `:` Joint, `:` Alone,
// the trait word. No group encloses them, so the tokens the caller appends next continue the
// same path (`FQClone` then `::clone` is `::core::clone::Clone::clone`).
void to_tokens(FQClone, tokens::TokenStream& out); // ::core::clone::Clone
void to_tokens(FQSend, tokens::TokenStream& out);  // ::core::marker::Send
void to_tokens(FQSync, tokens::TokenStream& out);  // ::core::marker::Sync

} // namespace velk
