// Parse speed of velk::toml in MB/s, on a realistic Cargo manifest and on a generated ~1 MB
// document. Where Debian's libtomlplusplus-dev is installed, the same inputs are parsed by it as a
// peer (in header-only mode, so nothing needs linking); the library never depends on it.

#include "platform/toml/toml.hpp"

#include <benchmark/benchmark.h>
#include <string>
#include <variant>

#if __has_include(<toml++/toml.h>)
// Set only when the header is found; the peer functions and their registrations further down are
// compiled under the same macro, so a build without the header still has the velk runs.
#define VELK_BENCH_HAS_TOMLPLUSPLUS 1
// Has to come before the include, because the header reads it while it is being preprocessed.
#define TOML_HEADER_ONLY 1
#include <toml++/toml.h>
#endif

namespace {

// The manifest of a mid-sized crate with the usual sections. TOML 1.0 only, so that the peer
// reads it too.
const std::string cargo_manifest = R"toml(# Cargo manifest of a rendering crate.
[package]
name = "velk_render"
version = "0.14.2"
edition = "2021"
rust-version = "1.76.0"
authors = ["Velk Contributors <contact@velk.example>", "Ana Example <ana@example.org>"]
description = "Render graph, materials and draw functions for the velk engine"
documentation = "https://docs.rs/velk_render"
homepage = "https://velk.example"
repository = "https://github.com/velk-engine/velk"
license = "MIT OR Apache-2.0"
keywords = ["game", "engine", "render", "gpu", "graphics"]
categories = ["game-engines", "graphics", "rendering"]
readme = "README.md"
exclude = ["assets/**/*", "tools/**/*", ".github/**/*", "benches/data/*.bin"]
include = ["src/**/*", "Cargo.toml", "LICENSE-*", "README.md"]
build = "build.rs"
autobenches = false
resolver = "2"

[package.metadata.docs.rs]
all-features = true
rustdoc-args = ["--cfg", "docsrs", "--generate-link-to-definition"]
targets = ["x86_64-unknown-linux-gnu", "x86_64-pc-windows-msvc", "wasm32-unknown-unknown"]

[features]
default = ["png", "hdr", "ktx2", "zstd", "multi-threaded", "tonemapping_luts", "webgl2"]
png = ["image/png"]
hdr = ["image/hdr"]
ktx2 = ["dep:ktx2"]
zstd = ["ruzstd"]
multi-threaded = ["velk_tasks/multi-threaded"]
tonemapping_luts = ["ktx2", "zstd"]
webgl2 = ["wgpu/webgl"]
webgpu = ["wgpu/webgpu"]
trace = ["velk_core/trace", "profiling"]
shader_format_glsl = ["naga/glsl-in", "wgpu/glsl"]
shader_format_spirv = ["wgpu/spirv", "naga/spv-in", "naga/spv-out"]
pbr_transmission_textures = []
pbr_multi_layer_material_textures = []
detailed_trace = []

[dependencies]
# velk
velk_material = { path = "../velk_material", version = "0.14.2" }
velk_app = { path = "../velk_app", version = "0.14.2" }
velk_asset = { path = "../velk_asset", version = "0.14.2" }
velk_core = { path = "../velk_core", version = "0.14.2" }
velk_derive = { path = "../velk_derive", version = "0.14.2" }
velk_ecs = { path = "../velk_ecs", version = "0.14.2" }
velk_math = { path = "../velk_math", version = "0.14.2", features = ["mint"] }
velk_reflect = { path = "../velk_reflect", version = "0.14.2", features = ["glam", "smallvec", "uuid"] }
velk_tasks = { path = "../velk_tasks", version = "0.14.2" }
velk_time = { path = "../velk_time", version = "0.14.2" }
velk_utils = { path = "../velk_utils", version = "0.14.2" }
velk_window = { path = "../velk_window", version = "0.14.2" }

# rendering
image = { version = "0.25.2", default-features = false }
codespan-reporting = "0.11.0"
wgpu = { version = "0.20", default-features = false, features = ["wgsl", "dx12", "metal", "naga", "naga-ir", "fragile-send-sync-non-atomic-wasm"] }
naga = { version = "0.20", features = ["wgsl-in"] }
serde = { version = "1", features = ["derive"] }
bitflags = "2.3"
bytemuck = { version = "1.5", features = ["derive", "must_cast"] }
downcast-rs = "1.2.0"
thiserror = "1.0"
futures-lite = "2.0.1"
hexasphere = "12.0"
ddsfile = { version = "0.5.2", optional = true }
ktx2 = { version = "0.3.0", optional = true }
ruzstd = { version = "0.7.0", optional = true }
basis-universal = { version = "0.3.0", optional = true }
encase = { version = "0.8", features = ["glam"] }
profiling = { version = "1", features = ["profile-with-tracing"], optional = true }
async-channel = "2.2.0"
nonmax = "0.5"
smallvec = { version = "1.11", features = ["const_new"] }
offset-allocator = "0.2"

[target.'cfg(not(target_arch = "wasm32"))'.dependencies]
naga_oil = "0.14"
send_wrapper = "0.6.0"

[target.'cfg(target_arch = "wasm32")'.dependencies]
naga_oil = { version = "0.14", default-features = false, features = ["test_shader"] }
js-sys = "0.3"
web-sys = { version = "0.3.67", features = ["Blob", "Document", "Element", "HtmlElement", "Node", "Url", "Window"] }
wasm-bindgen = "0.2"

[dev-dependencies]
velk = { path = "../..", version = "0.14.2" }
criterion = { version = "0.5", features = ["html_reports"] }
proptest = "1.4"
approx = "0.5.1"

[build-dependencies]
cc = "1.0.83"
velk_build = { path = "../velk_build", version = "0.14.2" }

[lints.rust]
unsafe_code = "deny"
missing_docs = "warn"
unexpected_cfgs = { level = "warn", check-cfg = ['cfg(docsrs_dep)'] }

[lints.clippy]
type_complexity = "allow"
too_many_arguments = "allow"
doc_markdown = "warn"

[profile.dev]
opt-level = 1
debug = true
incremental = true

[profile.release]
lto = "thin"
codegen-units = 16
debug = false
panic = "abort"
strip = "debuginfo"

[profile.bench]
inherits = "release"
debug = true

[[bench]]
name = "render_graph"
harness = false
path = "benches/render_graph.rs"

[[bench]]
name = "material_batching"
harness = false

[[example]]
name = "shader_material"
path = "examples/shader_material.rs"
required-features = ["png"]
doc-scrape-examples = true

[[example]]
name = "custom_draw_function"
path = "examples/custom_draw_function.rs"

[badges]
maintenance = { status = "actively-developed" }
)toml";

// About 1 MB of mixed content: headers and dotted keys, strings with and without escapes,
// multi-line strings, integers, floats, booleans, date-times, arrays, inline tables and arrays of
// tables.
std::string generated_document() {
  std::string out;
  out.reserve(1 << 20);
  // The size is tested between sections, so the text always ends on a whole section and runs
  // slightly past 1,048,576 bytes. A section takes more than 500 bytes, so i stays below about
  // 2,100 and the products below are far from overflowing an int.
  for (int i = 0; out.size() < (1u << 20); ++i) {
    const std::string n = std::to_string(i);
    out += "# section " + n + "\n";
    // The number keeps every header unique; TOML rejects a table that is defined twice.
    out += "[section_" + n + "]\n";
    out += "name = \"entry number " + n + "\"\n";
    // Single quotes make a literal string, where backslashes stand for themselves: section 7 holds
    // C:\data\7\file.bin. In double quotes the \d would be an invalid escape.
    out += "path = 'C:\\data\\" + n + "\\file.bin'\n";
    // The doubled backslashes leave the escapes in the TOML text, so the parser has to decode
    // them, including the four-digit and eight-digit Unicode forms.
    out += "escaped = \"tab\\tquote\\\" unicode \\u00e9 \\U0001F600 done\"\n";
    out += "count = " + std::to_string(i * 7919) + "\n";
    // The decimal digits are read again as hexadecimal, which is valid for any i: section 7 writes
    // 0x100007, which is 1,048,583.
    out += "mask = 0x" + std::to_string(100000 + i) + "\n";
    out += "ratio = " + std::to_string(i) + ".25e-3\n";
    // The remainder keeps the last group at three digits, from 100 to 999: section 0 gives
    // 1_000_100, section 899 gives 1_000_999, and section 900 starts over at 1_000_100.
    out += "big = 1_000_" + std::to_string(100 + i % 900) + "\n";
    out += "enabled = " + std::string(i % 2 ? "true" : "false") + "\n";
    out += "when = 2024-02-29T12:34:56.789+01:00\n";
    out += "day = 1979-05-27\n";
    // Both dotted keys add to one implicit table, meta.owner, which the second key must find again
    // rather than create.
    out += "meta.owner.name = \"Owner " + n + "\"\n";
    out += "meta.owner.id = " + n + "\n";
    out += "tags = [\"alpha\", \"beta\", \"gamma\", 'delta', \"" + n + "\"]\n";
    // The last row holds floats and the others integers, a mixture that TOML 1.0 allows.
    out += "matrix = [[1, 2, 3], [4, 5, 6], [7.5, 8.5, 9.5]]\n";
    // Section 0 writes y = -0, which is a valid TOML integer equal to zero.
    out += "point = { x = " + n + ", y = -" + n + ", label = \"p" + n + "\" }\n";
    // The newline right after the opening quotes is dropped, and the backslash at the line's end
    // swallows the break and the indent after it, so the second line of the value reads "Second
    // line, continued."
    out +=
        "notes = \"\"\"\nFirst line of notes for " + n + ".\nSecond line, \\\n  continued.\"\"\"\n";
    // These headers must come last in a section: any key written after one belongs to that item,
    // not to the section. The repeated header below appends a second element to the same array.
    out += "[[section_" + n + ".items]]\nid = 1\nvalue = \"one\"\n";
    out += "[[section_" + n + ".items]]\nid = 2\nvalue = \"two\"\n\n";
  }
  return out;
}

// Built during static initialization, before any benchmark runs, so generating the text is never
// part of a measured time.
const std::string generated_text = generated_document();

void parse_with_velk(benchmark::State& state, const std::string& input) {
  // The result lives inside the loop body, so each iteration also pays for destroying the parsed
  // document.
  for (auto _ : state) {
    auto result = velk::toml::parse(input); // the copy is part of what a caller hands over
    if (!std::holds_alternative<velk::toml::Document>(result)) {
      state.SkipWithError(to_string(std::get<velk::toml::Error>(result)).c_str());
      // SkipWithError only marks the run as failed; a range-based loop has to be left explicitly.
      break;
    }
    benchmark::DoNotOptimize(result);
  }
  // The library divides this total by the elapsed time: 100 iterations over 1,048,576 bytes count
  // as 104,857,600 bytes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

void BM_VelkCargoManifest(benchmark::State& state) {
  parse_with_velk(state, cargo_manifest);
}
void BM_VelkGenerated1MB(benchmark::State& state) {
  parse_with_velk(state, generated_text);
}
BENCHMARK(BM_VelkCargoManifest);
BENCHMARK(BM_VelkGenerated1MB);

#ifdef VELK_BENCH_HAS_TOMLPLUSPLUS
void parse_with_peer(benchmark::State& state, const std::string& input) {
  for (auto _ : state) {
    std::string copy = input; // the same copy as the velk run makes
    try {
      // This is the global toml namespace of the peer. A using directive for velk in this file
      // would make the name ambiguous with velk::toml.
      auto table = toml::parse(copy);
      benchmark::DoNotOptimize(table);
    } catch (const std::exception& error) {
      state.SkipWithError(error.what());
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

void BM_PeerTomlPlusPlusCargoManifest(benchmark::State& state) {
  parse_with_peer(state, cargo_manifest);
}
// The generated text has to stay within what the peer accepts, or this run ends as skipped while
// the velk run still reports a speed.
void BM_PeerTomlPlusPlusGenerated1MB(benchmark::State& state) {
  parse_with_peer(state, generated_text);
}
BENCHMARK(BM_PeerTomlPlusPlusCargoManifest);
BENCHMARK(BM_PeerTomlPlusPlusGenerated1MB);
#endif

} // namespace
