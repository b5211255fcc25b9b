#pragma once

#include "platform/syntax/derive_input.hpp"
#include "platform/syntax/path.hpp"
#include "platform/tokens/token_stream.hpp"

#include <cstdint>
#include <string_view>

namespace velk {

// The tokens a label derive adds beside `input`: for a struct or an enum, an anonymous constant
// whose block implements the trait at `trait_path` with its one method `dyn_clone`, bounded by
// `Self: 'static + Send + Sync + Clone + Eq + Debug + Hash`; for a union, a compile error that
// names the trait by `trait_name`. Tokens taken from the item keep their spans; every other
// token is at the call site, but for the union's invocation, which is at the item's span.
//
// With FixedRuns::Printed the implementation's fixed tokens come as printed runs
// (tokens::Printed), for the answer to the compiler; tokens::spelled_out gives the same stream.
enum class FixedRuns : std::uint8_t { AsTrees, Printed };

tokens::TokenStream derive_label(syntax::DeriveInput input, std::string_view trait_name,
                                 const syntax::Path& trait_path,
                                 FixedRuns runs = FixedRuns::AsTrees);

} // namespace velk
