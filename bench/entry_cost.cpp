// One expansion of the C++ side as the shim's call runs it, minus the wire: the derive entry
// point on a decoded item, in a package whose manifest is cached after the first call, and the
// answer destroyed. Made to run under callgrind (bench/entry_cost.sh), which counts the
// instructions of `measured_expansion` alone; it also prints the wall time per call.
//
//   entry_cost [CALLS]   default 2000

#include "bench/typical_item.hpp"
#include "material_macros/src/lib.hpp"
#include "platform/tokens/lexer.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace velk;


// Out of line, so that callgrind can count it by name; the answer dies inside, as the host
// layer drops it after encoding.
[[gnu::noinline]] std::size_t measured_expansion(tokens::TokenStream item) {
  return answer_shader_label(std::move(item)).size();
}

} // namespace

int main(int argc, char** argv) {
  const long calls = argc > 1 ? std::atol(argv[1]) : 2000;
  char pattern[] = "/tmp/velk_entry_cost_XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 1;
  const std::string dir = pattern;
  std::ofstream(dir + "/Cargo.toml") << "[package]\nname = \"user\"\n[dependencies]\nvelk = \"1\"\n";
  ::setenv("CARGO_MANIFEST_DIR", dir.c_str(), 1);

  auto lexed = tokens::lex(typical_item, {.spans = tokens::SpanMode::Outside});
  const tokens::TokenStream item = std::get<tokens::TokenStream>(std::move(lexed));
  std::size_t checksum = measured_expansion(item); // reads the manifest once

  // The copies are made ahead, so that only the expansions are timed and counted.
  std::vector<tokens::TokenStream> inputs(static_cast<std::size_t>(calls), item);
  const auto start = std::chrono::steady_clock::now();
  for (auto& input : inputs) checksum += measured_expansion(std::move(input));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  std::printf("%ld calls, %.2f us per call (checksum %zu)\n", calls,
              std::chrono::duration<double, std::micro>(elapsed).count() / calls, checksum);

  std::remove((dir + "/Cargo.toml").c_str());
  ::rmdir(dir.c_str());
}
