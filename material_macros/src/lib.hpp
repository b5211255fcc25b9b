#pragma once

#include "platform/syntax/path.hpp"
#include "platform/tokens/token_stream.hpp"

namespace velk {

// The two derives, in the order the compiler's declaration table lists them.
tokens::TokenStream derive_shader_label(tokens::TokenStream input);
tokens::TokenStream derive_draw_function_label(tokens::TokenStream input);
// The same answers with the implementation's fixed tokens as printed runs (tokens::Printed):
// what the exported entries hand the wire, which writes those runs as text without walking them.
tokens::TokenStream answer_shader_label(tokens::TokenStream input);
tokens::TokenStream answer_draw_function_label(tokens::TokenStream input);

// The path under which the package being compiled reaches the crate velk_material.
syntax::Path velk_material_path();

} // namespace velk
