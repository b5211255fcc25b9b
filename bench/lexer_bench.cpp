// Lexer throughput over a large Rust source made up here: items of the kinds a crate holds
// (documented structs and enums, generic impls, functions with every literal form, comments),
// repeated with varying names and numbers until the text is several megabytes.
#include "platform/tokens/lexer.hpp"
#include "platform/tokens/printer.hpp"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <map>
#include <string>
#include <variant>

namespace {

using velk::tokens::lex;
using velk::tokens::LexResult;
using velk::tokens::SpanMode;
using velk::tokens::TokenStream;

// A small deterministic generator, so that every run lexes the same text.
struct Random {
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  std::uint32_t next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(state >> 33);
  }
  std::uint32_t below(std::uint32_t bound) { return next() % bound; }
};

void append_item(std::string& out, Random& random, int index) {
  const std::string n = std::to_string(index);
  static const char* const numbers[] = {"0",       "42usize", "0xFF_u8", "0b1010_1010",
                                        "1_000.5", "2.5e-3",  "1e10f64", "0o777"};
  static const char* const words[] = {"alpha",     "beta_gamma", "Delta",
                                      "epsilon42", "r#type",     "москва"};
  const auto number = [&] { return numbers[random.below(8)]; };
  const auto word = [&] { return words[random.below(6)]; };

  out += "/// A documented structure number " + n + ", with `code` and \"quotes\".\n";
  out += "/// Second line of the documentation.\n";
  out += "#[derive(Clone, Debug, PartialEq)]\n";
  out += "pub struct Item" + n + "<'a, T: Clone + 'static, const N: usize> {\n";
  out += "    pub name: &'a str,\n    values: [T; N],\n    " + std::string(word()) +
         ": Option<Box<dyn Fn(u32) -> u64 + Send + Sync>>,\n}\n\n";
  out += "impl<'a, T> Item" + n + "<'a, T, 4> where T: Clone + Default + 'static {\n";
  out += "    // Builds the item; the numbers are arbitrary.\n";
  out += "    pub fn new(name: &'a str) -> Self {\n";
  out += "        let mut total = " + std::string(number()) + ";\n";
  out += "        for i in 0..=" + std::to_string(random.below(100)) + " {\n";
  out += "            total += i * " + std::string(number()) + " >> 2;\n";
  out += "            if total >= 0x7FFF && name != \"escaped \\\"name\\\"\\n\" { break; }\n";
  out += "        }\n";
  out += "        /* a block comment /* nested */ before the value */\n";
  out += "        let text = r#\"raw \"string\" " + n + "\"#;\n";
  out += "        let bytes = b\"bytes\\x00\\xFF\"; let ch = '\\u{1F600}'; let b = b'x';\n";
  out += "        'outer: loop { match total { 1 | 2 => break 'outer, _ => {} } }\n";
  out += "        Self { name, values: [T::default(), T::default(), T::default(), "
         "T::default()], " +
         std::string(word()) + ": None }\n";
  out += "    }\n}\n\n";
  out += "pub enum Kind" + n + " { Unit, Tuple(u8, i64), Named { x: f32, y: f64 } }\n\n";
  out += "fn helper" + n + "(x: &mut Vec<u32>) -> Result<(), String> { x.push(" +
         std::to_string(random.below(1000)) +
         "); x.iter().map(|v| v.wrapping_mul(3)).sum::<u32>(); Ok(()) }\n\n";
}

// The generated source of at least `size` bytes; made once per size.
const std::string& source(std::size_t size) {
  static std::map<std::size_t, std::string> made;
  std::string& text = made[size];
  if (text.empty()) {
    text.reserve(size + 4096);
    Random random;
    for (int index = 0; text.size() < size; ++index)
      append_item(text, random, index);
  }
  return text;
}

// Arguments: the span mode, the size of the source in KiB.
void BM_Lex(benchmark::State& state) {
  const SpanMode mode = state.range(0) == 0 ? SpanMode::Outside : SpanMode::CallSite;
  const std::string& text = source(static_cast<std::size_t>(state.range(1)) << 10);
  if (!std::holds_alternative<TokenStream>(lex(text, {.spans = mode}))) {
    state.SkipWithError("the generated source does not lex");
    return;
  }
  for (auto _ : state) {
    LexResult result = lex(text, {.spans = mode});
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
  state.SetLabel(mode == SpanMode::Outside ? "outside spans" : "call-site spans");
}

// Printing back, over the tokens of a 1 MiB source; bytes are those of the printed text.
void BM_Print(benchmark::State& state) {
  const TokenStream tokens = std::get<TokenStream>(lex(source(1 << 20)));
  std::size_t printed = 0;
  for (auto _ : state) {
    std::string text = velk::tokens::to_string(tokens);
    printed = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(printed));
}

// 16 KiB is about a large derive input, 1 MiB a large crate's file, 8 MiB several crates at once.
BENCHMARK(BM_Lex)->ArgsProduct({{0, 1}, {16, 1024, 8192}})->ArgNames({"callsite", "KiB"});
BENCHMARK(BM_Print);

} // namespace
