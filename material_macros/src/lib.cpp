#include "material_macros/src/lib.hpp"

#include "macro_utils/src/label.hpp"
#include "macro_utils/src/velk_manifest.hpp"
#include "platform/syntax/cursor.hpp"
#include "platform/syntax/derive_input.hpp"
#include "platform/tokens/quote.hpp"

#include <string_view>

namespace velk {

namespace {

// A one-word path segment at the call site. The words the derives append are the same at every
// call, so each segment is made once and copied from then on.
syntax::PathSegment word_segment(std::string_view word) {
  return syntax::make_segment(tokens::format_ident(word));
}

// One derive: parse the item, find the material crate, then let the generator write the
// implementation. The crate path is resolved before the item's kind is looked at, so a union
// costs a manifest lookup too and a broken build environment wins over its compile error.
tokens::TokenStream derive(tokens::TokenStream input, std::string_view trait_name,
                           const syntax::PathSegment& trait_segment) {
  syntax::ParseResult<syntax::DeriveInput> parsed =
      syntax::parse<syntax::DeriveInput>(std::move(input));
  if (auto* error = std::get_if<syntax::ParseError>(&parsed)) return error->to_compile_error();
  syntax::DeriveInput item = std::get<syntax::DeriveInput>(std::move(parsed));

  syntax::Path trait_path = velk_material_path();
  static const syntax::PathSegment labels = word_segment("labels");
  syntax::append_segment(trait_path, labels);
  syntax::append_segment(trait_path, trait_segment);
  return derive_label(std::move(item), trait_name, trait_path);
}

} // namespace

syntax::Path velk_material_path() {
  return VelkManifest::shared(
      [](const VelkManifest& manifest) { return manifest.get_path("velk_material"); });
}

tokens::TokenStream derive_shader_label(tokens::TokenStream input) {
  static const syntax::PathSegment segment = word_segment("ShaderLabel");
  return derive(std::move(input), "ShaderLabel", segment);
}

tokens::TokenStream derive_draw_function_label(tokens::TokenStream input) {
  static const syntax::PathSegment segment = word_segment("DrawFunctionLabel");
  return derive(std::move(input), "DrawFunctionLabel", segment);
}

} // namespace velk
