// The derive path on arbitrary token streams: text lexed with outside spans, parsed as a derive
// input, then expanded.
//
// Checks: a stream lent to the parser and one given to it parse alike; an item that does not
// parse gives compile-error tokens, one invocation per message; an item that parses prints back
// exactly its own tokens, spans included, and expands into an implementation (a struct or an enum)
// or a compile error (a union). Both derives also run on the same stream through the entry
// points, against a package directory whose manifest names no material crate, and must give
// exactly what the parser's error or `derive_label` with the fallback path
// `velk_material::labels::<Trait>` gives. Nothing may throw: no input of the user's makes a panic.

#include "fuzz/fuzz_support.hpp"
#include "macro_utils/src/label.hpp"
#include "material_macros/src/lib.hpp"
#include "platform/syntax/derive_input.hpp"
#include "platform/syntax/path.hpp"
#include "platform/tokens/lexer.hpp"
#include "platform/tokens/quote.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <unistd.h>

namespace {

using namespace velk;
using fuzz::check;
using tokens::TokenStream;

syntax::Path path_of(std::string_view text) {
  auto lexed = tokens::lex(text, {.spans = tokens::SpanMode::CallSite});
  auto parsed = syntax::parse<syntax::Path>(std::get<TokenStream>(std::move(lexed)));
  if (auto* error = get_if<syntax::ParseError>(&parsed)) {
    fuzz::fail("the fixed trait path does not parse", error->message());
  }
  return get<syntax::Path>(std::move(parsed));
}

const syntax::Path& shader_label_path() {
  static const syntax::Path path = path_of("velk_material::labels::ShaderLabel");
  return path;
}
const syntax::Path& draw_function_label_path() {
  static const syntax::Path path = path_of("velk_material::labels::DrawFunctionLabel");
  return path;
}

void check_compile_error(const syntax::ParseError& error, const TokenStream& tokens) {
  check(!error.messages.empty(), "a parse error without messages");
  for (const auto& message : error.messages) {
    check(!message.text.empty(), "a parse error message is empty");
  }
  check(!tokens.empty(), "a parse error converts into no tokens");
  std::size_t invocations = 0;
  for (const tokens::TokenTree& tree : tokens) {
    if (tree.is_ident("compile_error")) ++invocations;
  }
  check(invocations == error.messages.size(),
        "compile-error tokens do not hold one invocation per message", tokens::to_string(tokens));
}

// The shape of the output, read from its top-level trees (the item's own identifiers may be
// anything, `compile_error` and `r#impl` among them): a union gives the nine trees of
// `::core::compile_error!("...");`, a struct or an enum one `const _: () = { ... };`.
TokenStream expand(const syntax::DeriveInput& input, std::string_view trait_name,
                   const syntax::Path& trait_path) {
  TokenStream out = derive_label(input, trait_name, trait_path);
  const std::vector<tokens::TokenTree>& trees = out.trees;
  if (input.is_union()) {
    const tokens::Group* message = trees.size() == 9 ? trees[7].group() : nullptr;
    check(trees.size() == 9 && trees[2].is_ident("core") && trees[5].is_ident("compile_error") &&
              trees[6].is_punct('!') && message != nullptr && message->stream.size() == 1 &&
              message->stream.trees[0].literal() != nullptr && trees[8].is_punct(';'),
          "a union does not expand into a compile error alone", tokens::to_string(out));
    check(message->stream.trees[0].literal()->text.find(trait_name) != std::string::npos,
          "a union's compile error does not name the trait", tokens::to_string(out));
  } else {
    const tokens::Group* block = trees.size() == 7 ? trees[5].group() : nullptr;
    check(trees.size() == 7 && trees[0].is_ident("const") && !trees[0].ident()->raw &&
              trees[1].is_ident("_") && block != nullptr &&
              block->delimiter == tokens::Delimiter::Brace &&
              fuzz::contains_ident(block->stream, "impl") &&
              fuzz::contains_ident(block->stream, "dyn_clone") && trees[6].is_punct(';'),
          "a struct or enum does not expand into an implementation", tokens::to_string(out));
  }
  return out;
}

} // namespace

// The entry points read the manifest of the package that CARGO_MANIFEST_DIR names: a temporary
// package with a plain manifest, made once per process.
namespace {

std::string& package_directory() {
  static std::string directory;
  return directory;
}

// The package goes when the process ends, so that replays leave no directories behind.
void remove_package() {
  std::filesystem::remove_all(package_directory());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char directory[] = "/tmp/velk_fuzz_derive.XXXXXX";
  if (mkdtemp(directory) == nullptr) fuzz::fail("cannot make a temporary package directory");
  package_directory() = directory;
  std::atexit(remove_package);
  std::ofstream(package_directory() + "/Cargo.toml")
      << "[package]\nname = \"fuzzed\"\nversion = \"0.1.0\"\nedition = \"2021\"\n\n"
         "[dependencies]\nserde = \"1\"\n";
  setenv("CARGO_MANIFEST_DIR", directory, 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto lexed = tokens::lex(text, {.spans = tokens::SpanMode::Outside});
  if (std::holds_alternative<tokens::LexError>(lexed)) return 0;
  const TokenStream& input = std::get<TokenStream>(lexed);

  // The parser reads a stream it is lent and moves the tokens it keeps out of a stream it is
  // given: both must build the same tree.
  auto parsed = syntax::parse<syntax::DeriveInput>(input);
  auto parsed_from_moved = syntax::parse<syntax::DeriveInput>(TokenStream(input));
  check(parsed.index() == parsed_from_moved.index(),
        "a lent and a given stream disagree on whether the item parses");
  TokenStream expected_shader;
  TokenStream expected_draw_function;
  if (auto* error = get_if<syntax::ParseError>(&parsed)) {
    expected_shader = error->to_compile_error();
    check_compile_error(*error, expected_shader);
    check(get<syntax::ParseError>(parsed_from_moved).to_compile_error() == expected_shader,
          "a lent and a given stream give different parse errors");
    expected_draw_function = expected_shader;
  } else {
    const auto& item = get<syntax::DeriveInput>(parsed);
    TokenStream printed;
    syntax::to_tokens(item, printed);
    check(printed == input, "a parsed item does not print back its own tokens",
          "printed: " + tokens::to_string(printed) + "\n  input: " + tokens::to_string(input));
    TokenStream printed_from_moved;
    syntax::to_tokens(get<syntax::DeriveInput>(parsed_from_moved), printed_from_moved);
    check(printed_from_moved == input,
          "an item parsed from a given stream does not print back its own tokens",
          "printed: " + tokens::to_string(printed_from_moved) +
              "\n  input: " + tokens::to_string(input));
    expected_shader = expand(item, "ShaderLabel", shader_label_path());
    expected_draw_function = expand(item, "DrawFunctionLabel", draw_function_label_path());
  }

  check(derive_shader_label(input) == expected_shader,
        "derive_shader_label differs from the parser's error or derive_label");
  check(derive_draw_function_label(input) == expected_draw_function,
        "derive_draw_function_label differs from the parser's error or derive_label");
  check(tokens::spelled_out(answer_shader_label(input)) == expected_shader,
        "answer_shader_label spelled out differs from derive_shader_label");
  check(tokens::spelled_out(answer_draw_function_label(input)) == expected_draw_function,
        "answer_draw_function_label spelled out differs from derive_draw_function_label");
  return 0;
}
