// Parse plus derive_label for a typical item: a generic struct with a where clause and a few
// attributed fields, with the spans a compilation gives.

#include "macro_utils/src/label.hpp"
#include "platform/syntax/derive_input.hpp"
#include "platform/tokens/lexer.hpp"

#include <benchmark/benchmark.h>
#include <stdexcept>

namespace {

using namespace velk;

constexpr std::string_view typical_item = R"(
/// A label for the main pass.
#[derive(Clone, PartialEq, Eq, Hash, Debug)]
pub struct MainPassLabel<'a, T: Clone + 'a, const N: usize = 4>
where
    T: core::fmt::Debug + Send,
{
    /// The pass's name.
    #[doc(hidden)]
    pub name: &'a str,
    #[allow(dead_code)]
    items: [Option<T>; N],
    pub(crate) order: u32,
}
)";

tokens::TokenStream lex_or_throw(std::string_view text, tokens::SpanMode spans) {
  auto result = tokens::lex(text, {.spans = spans});
  if (auto* error = std::get_if<tokens::LexError>(&result))
    throw std::runtime_error(error->message);
  return std::get<tokens::TokenStream>(std::move(result));
}

void BM_ParseAndDeriveLabel(benchmark::State& state) {
  const tokens::TokenStream item = lex_or_throw(typical_item, tokens::SpanMode::Outside);
  const syntax::Path trait_path = std::get<syntax::Path>(syntax::parse<syntax::Path>(
      lex_or_throw("velk_material::labels::ShaderLabel", tokens::SpanMode::CallSite)));
  for (auto _ : state) {
    auto input = syntax::parse<syntax::DeriveInput>(item);
    tokens::TokenStream output =
        derive_label(std::get<syntax::DeriveInput>(std::move(input)), "ShaderLabel", trait_path);
    benchmark::DoNotOptimize(output);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseAndDeriveLabel);

void BM_ParseOnly(benchmark::State& state) {
  const tokens::TokenStream item = lex_or_throw(typical_item, tokens::SpanMode::Outside);
  for (auto _ : state) {
    auto input = syntax::parse<syntax::DeriveInput>(item);
    benchmark::DoNotOptimize(input);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseOnly);

} // namespace
