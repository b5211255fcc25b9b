// Stand-in entry points that exercise the shim, the wire format and serve() through the real
// compiler without the label generator: linked by the echo test under the names of the real
// exports, in a CMake project of its own (CMakeLists.txt here), never into the shipped crate.
//
// ShaderLabel answers `pub mod __echo { <input> }`: the item comes back token for token, so the
// package that uses it compiles only if every kind of token survived both ways.
// DrawFunctionLabel answers according to the item's name: a probe name throws, to show each
// kind of exception arriving as the derive's panic message; SpanProbe answers a compile_error!
// whose tokens all carry the span of the item's name, so the compiler reports it there;
// SpacingProbe answers a call of the package's `spacing_check!`, made token by token at the call
// site, whose one rule matches only if every punct came back with the spacing given here.
#include "platform/host/panic.hpp"
#include "platform/host/serve.hpp"

#include <stdexcept>
#include <string_view>

namespace {

using namespace velk::tokens;

TokenStream shader_label(TokenStream input) {
  TokenStream out;
  out.push_back(Ident{"pub"});
  out.push_back(Ident{"mod"});
  out.push_back(Ident{"__echo"});
  out.push_back(Group{Delimiter::Brace, std::move(input)});
  return out;
}

// The identifier after the item's keyword.
const Ident* item_name(const TokenStream& input) {
  for (auto tree = input.begin(); tree != input.end(); ++tree) {
    if (tree->is_ident("struct") || tree->is_ident("enum") || tree->is_ident("union")) {
      return std::next(tree) == input.end() ? nullptr : std::next(tree)->ident();
    }
  }
  return nullptr;
}

// `spacing_check! { :: a -> 'static , < < = - 1 -1 }`, every token at the call site: joint
// pairs that the compiler glues into one token (`::`, `->`, `<<=`), a lifetime, a punct alone
// before another, and a literal with a sign.
TokenStream spacing_probe() {
  TokenStream body;
  body.push_back(Punct{':', Spacing::Joint});
  body.push_back(Punct{':', Spacing::Alone});
  body.push_back(Ident{"a"});
  body.push_back(Punct{'-', Spacing::Joint});
  body.push_back(Punct{'>', Spacing::Alone});
  body.push_back(Punct{'\'', Spacing::Joint});
  body.push_back(Ident{"static"});
  body.push_back(Punct{',', Spacing::Alone});
  body.push_back(Punct{'<', Spacing::Alone});
  body.push_back(Punct{'<', Spacing::Joint});
  body.push_back(Punct{'<', Spacing::Joint});
  body.push_back(Punct{'=', Spacing::Alone});
  body.push_back(Punct{'-', Spacing::Alone});
  body.push_back(Literal{"1"});
  body.push_back(Literal{"-1"});
  TokenStream out;
  out.push_back(Ident{"spacing_check"});
  out.push_back(Punct{'!', Spacing::Alone});
  out.push_back(Group{Delimiter::Brace, std::move(body)});
  return out;
}

TokenStream draw_function_label(TokenStream input) {
  const Ident* name = item_name(input);
  if (name == nullptr) throw velk::Panic("echo: no item name");
  if (name->text == "PanicProbe")
    throw velk::Panic("probe: velk::Panic with \"quotes\" and caf\xc3\xa9");
  if (name->text == "ErrorProbe") throw std::length_error("probe: std::length_error");
  if (name->text == "OtherProbe") throw 7;
  if (name->text == "SpacingProbe") return spacing_probe();
  if (name->text != "SpanProbe") return {};
  const Span at = name->span;
  TokenStream message;
  message.push_back(Literal::string("echo: span probe", at));
  TokenStream out;
  out.push_back(Punct{':', Spacing::Joint, at});
  out.push_back(Punct{':', Spacing::Alone, at});
  out.push_back(Ident{"core", false, at});
  out.push_back(Punct{':', Spacing::Joint, at});
  out.push_back(Punct{':', Spacing::Alone, at});
  out.push_back(Ident{"compile_error", false, at});
  out.push_back(Punct{'!', Spacing::Alone, at});
  out.push_back(Group{Delimiter::Brace, std::move(message), at});
  return out;
}

} // namespace

extern "C" {

velk_host_status velk_material_macros_derive_shader_label(const std::uint8_t* input,
                                                          std::size_t size,
                                                          velk_host_buffer* out) noexcept {
  return velk::host::serve_c(input, size, shader_label, out);
}

velk_host_status velk_material_macros_derive_draw_function_label(const std::uint8_t* input,
                                                                 std::size_t size,
                                                                 velk_host_buffer* out) noexcept {
  return velk::host::serve_c(input, size, draw_function_label, out);
}

} // extern "C"
