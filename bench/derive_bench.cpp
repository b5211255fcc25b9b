// Parse plus derive_label for a typical item: a generic struct with a where clause and a few
// attributed fields, with the spans a compilation gives, parsed from a stream given away as the
// derive entry points give theirs.

#include "bench/typical_item.hpp"
#include "macro_utils/src/label.hpp"
#include "platform/syntax/derive_input.hpp"
#include "platform/tokens/lexer.hpp"

#include <benchmark/benchmark.h>
#include <stdexcept>
#include <vector>

namespace {

using namespace velk;


tokens::TokenStream lex_or_throw(std::string_view text, tokens::SpanMode spans) {
  auto result = tokens::lex(text, {.spans = spans});
  if (auto* error = std::get_if<tokens::LexError>(&result))
    throw std::runtime_error(error->message);
  return std::get<tokens::TokenStream>(std::move(result));
}

// The entry point parses a stream it owns and gives away, and destroys what is left of it. The
// streams are copied ahead with the timer paused, so that the loop measures just that, in small
// batches that stay in the cache as a freshly decoded stream would.
class GivenStreams {
public:
  explicit GivenStreams(const tokens::TokenStream& item) : item_(item) {}

  tokens::TokenStream next(benchmark::State& state) {
    if (batch_.empty()) {
      state.PauseTiming();
      batch_.assign(batch_size, item_);
      state.ResumeTiming();
    }
    tokens::TokenStream stream = std::move(batch_.back());
    batch_.pop_back();
    return stream;
  }

private:
  static constexpr std::size_t batch_size = 64;

  const tokens::TokenStream& item_;
  std::vector<tokens::TokenStream> batch_;
};

void BM_ParseAndDeriveLabel(benchmark::State& state) {
  const tokens::TokenStream item = lex_or_throw(typical_item, tokens::SpanMode::Outside);
  const syntax::Path trait_path = base::get<syntax::Path>(syntax::parse<syntax::Path>(
      lex_or_throw("velk_material::labels::ShaderLabel", tokens::SpanMode::CallSite)));
  GivenStreams streams(item);
  for (auto _ : state) {
    auto input = syntax::parse<syntax::DeriveInput>(streams.next(state));
    tokens::TokenStream output =
        derive_label(base::get<syntax::DeriveInput>(std::move(input)), "ShaderLabel", trait_path);
    benchmark::DoNotOptimize(output);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseAndDeriveLabel);

void BM_ParseOnly(benchmark::State& state) {
  const tokens::TokenStream item = lex_or_throw(typical_item, tokens::SpanMode::Outside);
  GivenStreams streams(item);
  for (auto _ : state) {
    auto input = syntax::parse<syntax::DeriveInput>(streams.next(state));
    benchmark::DoNotOptimize(input);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseOnly);

// The parse of a stream the caller keeps, which copies every token the tree holds.
void BM_ParseBorrowedOnly(benchmark::State& state) {
  const tokens::TokenStream item = lex_or_throw(typical_item, tokens::SpanMode::Outside);
  for (auto _ : state) {
    auto input = syntax::parse<syntax::DeriveInput>(item);
    benchmark::DoNotOptimize(input);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseBorrowedOnly);

} // namespace
