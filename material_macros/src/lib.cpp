#include "material_macros/src/lib.hpp"

#include "macro_utils/src/label.hpp"
#include "macro_utils/src/velk_manifest.hpp"
#include "platform/syntax/cursor.hpp"
#include "platform/syntax/derive_input.hpp"
#include "platform/tokens/quote.hpp"

#include <string_view>

namespace velk {

namespace {

// The words the derives append to the crate's path are the same at every call, so each
// identifier is made once and copied from then on; the segments are made at each call, since
// copying a tree node would compile the copy code of the whole tree into the library.

// One derive: parse the item, find the material crate, then let the generator write the
// implementation. The crate path is resolved before the item's kind is looked at, so a union
// costs a manifest lookup too and a broken build environment wins over its compile error.
tokens::TokenStream derive(tokens::TokenStream input, std::string_view trait_name,
                           const tokens::Ident& trait_word, FixedRuns runs) {
  syntax::ParseResult<syntax::DeriveInput> parsed =
      syntax::parse<syntax::DeriveInput>(std::move(input));
  if (auto* error = base::get_if<syntax::ParseError>(&parsed)) return error->to_compile_error();
  syntax::DeriveInput item = base::get<syntax::DeriveInput>(std::move(parsed));

  syntax::Path trait_path = velk_material_path();
  static const tokens::Ident labels = tokens::format_ident("labels");
  syntax::append_segment(trait_path, syntax::make_segment(labels));
  syntax::append_segment(trait_path, syntax::make_segment(trait_word));
  return derive_label(std::move(item), trait_name, trait_path, runs);
}

const tokens::Ident& shader_label_word() {
  static const tokens::Ident word = tokens::format_ident("ShaderLabel");
  return word;
}

const tokens::Ident& draw_function_label_word() {
  static const tokens::Ident word = tokens::format_ident("DrawFunctionLabel");
  return word;
}

} // namespace

syntax::Path velk_material_path() {
  return VelkManifest::shared(
      [](const VelkManifest& manifest) { return manifest.get_path("velk_material"); });
}

tokens::TokenStream derive_shader_label(tokens::TokenStream input) {
  return derive(std::move(input), "ShaderLabel", shader_label_word(), FixedRuns::AsTrees);
}

tokens::TokenStream derive_draw_function_label(tokens::TokenStream input) {
  return derive(std::move(input), "DrawFunctionLabel", draw_function_label_word(),
                FixedRuns::AsTrees);
}

tokens::TokenStream answer_shader_label(tokens::TokenStream input) {
  return derive(std::move(input), "ShaderLabel", shader_label_word(), FixedRuns::Printed);
}

tokens::TokenStream answer_draw_function_label(tokens::TokenStream input) {
  return derive(std::move(input), "DrawFunctionLabel", draw_function_label_word(),
                FixedRuns::Printed);
}

} // namespace velk
