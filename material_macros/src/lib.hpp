#pragma once

#include "platform/syntax/path.hpp"
#include "platform/tokens/token_stream.hpp"

namespace velk {

// The two derives, in the order the compiler's declaration table lists them.
tokens::TokenStream derive_shader_label(tokens::TokenStream input);
tokens::TokenStream derive_draw_function_label(tokens::TokenStream input);

// The path under which the package being compiled reaches the crate velk_material.
syntax::Path velk_material_path();

} // namespace velk
