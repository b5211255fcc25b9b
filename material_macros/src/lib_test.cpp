#include "macro_utils/src/velk_manifest_test_support.hpp"
#include "material_macros/src/lib.hpp"
#include "platform/tokens/lexer.hpp"
#include "platform/tokens/printer.hpp"
#include "platform/tokens/quote.hpp"

#include <gtest/gtest.h>

namespace velk {
namespace {

using testing_support::PackageTest;
using testing_support::panic_message;

tokens::TokenStream lex(std::string_view text) {
  return std::get<tokens::TokenStream>(tokens::lex(text));
}

std::string text_of(const tokens::TokenStream& stream) {
  return tokens::to_string(stream);
}

int misses = 0;
void count_miss() {
  ++misses;
}

class EntryPointTest : public PackageTest {
protected:
  void TearDown() override {
    detail::set_miss_hook_for_testing(nullptr);
    PackageTest::TearDown();
  }
};

// Items that do not parse are the user's fault: compile errors, and the manifest is never read.
TEST_F(EntryPointTest, ItemsThatDoNotParseGiveCompileErrorsWithoutTheManifest) {
  const std::string_view items[] = {
      "fn label() {}",
      "struct Label; struct Extra;",
      "struct Label {} extra",
      "struct Label<T;",
  };
  const std::string dir = dir_;
  write_manifest("", "[dependencies]\nvelk_material = \"1\"\n");

  for (auto entry : {derive_shader_label, derive_draw_function_label}) {
    for (std::string_view item : items) {
      ::unsetenv("CARGO_MANIFEST_DIR");
      std::optional<std::string> panic;
      tokens::TokenStream output;
      panic = panic_message([&] { output = entry(lex(item)); });
      EXPECT_EQ(panic, std::nullopt) << item;
      EXPECT_TRUE(text_of(output).starts_with(":: core :: compile_error !")) << text_of(output);
    }
  }

  // Had any of them reached the cache with the variable set, this first lookup would be a hit.
  for (std::string_view item : items) {
    set_variable(dir);
    (void)derive_shader_label(lex(item));
  }
  misses = 0;
  detail::set_miss_hook_for_testing(count_miss);
  EXPECT_EQ(text_of(tokens::tokens_of(velk_material_path())), "velk_material");
  EXPECT_EQ(misses, 1);
}

// Each entry point asks the cache anew: switching the package between the two calls on one item
// switches the trait path.
TEST_F(EntryPointTest, BothDerivesOnOneItemAreTwoIndependentCalls) {
  const std::string direct = dir_ + "/direct";
  const std::string umbrella = dir_ + "/umbrella";
  write_manifest("direct", "[dependencies]\nvelk_material = \"1\"\n");
  write_manifest("umbrella", "[dependencies]\nvelk = \"1\"\n");
  const std::string_view item = "#[derive(ShaderLabel, DrawFunctionLabel)] struct Unit;";

  set_variable(direct);
  const std::string shader = text_of(derive_shader_label(lex(item)));
  set_variable(umbrella);
  const std::string draw = text_of(derive_draw_function_label(lex(item)));

  EXPECT_NE(shader.find("impl velk_material :: labels :: ShaderLabel for Unit"), std::string::npos)
      << shader;
  EXPECT_NE(draw.find("impl :: velk :: material :: labels :: DrawFunctionLabel for Unit"),
            std::string::npos)
      << draw;
}

// The segments appended to the crate path, `labels` and the trait with their separators, are at
// the call site whatever the spans of the item; the item's identifier keeps its own.
TEST_F(EntryPointTest, TheTraitPathIsAtTheCallSiteWhateverTheItemsSpans) {
  write_manifest("", "[dependencies]\nvelk_material = \"1\"\n");
  set_variable(dir_);
  // Every token of the item as the compiler hands it: each with a span of its own.
  tokens::TokenStream item = lex("pub struct Unit;");
  std::uint32_t handle = 0;
  for (tokens::TokenTree& tree : item.trees)
    tree.set_span(tokens::Span::compiler(++handle));

  const tokens::TokenStream output = derive_shader_label(item);
  const tokens::TokenStream& block = output.trees.at(5).group()->stream;
  // `extern crate alloc ;` then `impl`, then the trait path's seven tokens, then `for Unit`.
  ASSERT_TRUE(text_of(block).starts_with(
      "extern crate alloc ; impl velk_material :: labels :: ShaderLabel for Unit where"))
      << text_of(block);
  for (std::size_t at = 5; at < 12; ++at) {
    EXPECT_TRUE(block.trees[at].span().is_call_site()) << "trait path token " << at - 5;
  }
  EXPECT_TRUE(block.trees[12].is_ident("for"));
  EXPECT_EQ(block.trees[13].span(), tokens::Span::compiler(3)) << "the item's identifier";
}

// What the exported entries hand the wire is each derive's stream, spans included, with the
// implementation's fixed runs printed; a compile error has none.
TEST_F(EntryPointTest, TheAnswersAreTheDerivesWithTheirFixedRunsPrinted) {
  write_manifest("umbrella", "[dependencies]\nvelk = \"1\"\n");
  write_manifest("direct", "[dependencies]\nvelk_material = \"1\"\n");
  const std::string_view items[] = {
      "pub struct Unit;",
      "struct S<'a, T: Clone, const N: usize = 2> where T: Send { x: &'a [T; N] }",
      "enum E { A, B(u8) }",
      "union U { a: u8 }",
      "fn label() {}",
  };
  const std::pair<tokens::TokenStream (*)(tokens::TokenStream),
                  tokens::TokenStream (*)(tokens::TokenStream)>
      entries[] = {{derive_shader_label, answer_shader_label},
                   {derive_draw_function_label, answer_draw_function_label}};
  // Each package's crate path in turn, and back: every trait path printed once is found again.
  for (const char* package : {"umbrella", "direct", "umbrella"}) {
    set_variable(dir_ + "/" + package);
    for (const auto& [derive, answer] : entries) {
      for (std::string_view text : items) {
        tokens::TokenStream item = lex(text);
        std::uint32_t handle = 0;
        for (tokens::TokenTree& tree : item.trees)
          tree.set_span(tokens::Span::compiler(++handle));
        EXPECT_EQ(tokens::spelled_out(answer(item)), derive(item)) << package << ": " << text;
      }
    }
  }
}

// The crate path is resolved before the item's kind is looked at.
TEST_F(EntryPointTest, UnionsNeedTheBuildEnvironmentToo) {
  ::unsetenv("CARGO_MANIFEST_DIR");
  EXPECT_EQ(panic_message([] { (void)derive_shader_label(lex("union U { a: u8 }")); }),
            "CARGO_MANIFEST_DIR is not defined.");

  write_manifest("", "");
  set_variable(dir_);
  EXPECT_EQ(text_of(derive_draw_function_label(lex("union U { a: u8 }"))),
            ":: core :: compile_error ! (\"Cannot derive DrawFunctionLabel for unions.\") ;");
}

// Every token of the crate path comes from text lexed at the call site.
TEST_F(EntryPointTest, TheMaterialCratePathIsAtTheCallSite) {
  write_manifest("", "[dev-dependencies]\nvelk = { path = \"../velk\" }\n");
  set_variable(dir_);
  const tokens::TokenStream path = tokens::tokens_of(velk_material_path());
  EXPECT_EQ(text_of(path), ":: velk :: material");
  for (const tokens::TokenTree& tree : path)
    EXPECT_TRUE(tree.span().is_call_site());
}

} // namespace
} // namespace velk
