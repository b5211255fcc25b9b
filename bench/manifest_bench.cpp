// VelkManifest::shared on a cache hit against its floor: the work that every call must do by
// design before the cache is even consulted (copy CARGO_MANIFEST_DIR, join "Cargo.toml", stat
// for existence, stat for the time). The ratio hit / floor is the cost of the cache itself: the
// lock and the component-ordered lookup. Both run in the same process on the same file, with 1
// and 8 threads.

#include "macro_utils/src/velk_manifest.hpp"
#include "macro_utils/src/velk_manifest/os_services.hpp"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One package directory for the whole run, with a warm cache entry and a few other entries
// beside it, so that the lookup walks a map of realistic size.
const std::string& package_directory() {
  static const std::string directory = [] {
    char pattern[] = "/tmp/velk_manifest_bench_XXXXXX";
    if (::mkdtemp(pattern) == nullptr) std::abort();
    const std::string root = pattern;
    for (const char* name : {"alpha", "beta", "gamma", "pkg"}) {
      const std::string dir = root + "/" + name;
      ::mkdir(dir.c_str(), 0755);
      std::ofstream(dir + "/Cargo.toml")
          << "[package]\nname = \"" << name << "\"\n[dependencies]\nvelk = \"1\"\n";
      ::setenv("CARGO_MANIFEST_DIR", dir.c_str(), 1);
      velk::VelkManifest::shared([](const velk::VelkManifest&) {});
    }
    return root + "/pkg";
  }();
  return directory;
}

void shared_hit(benchmark::State& state) {
  package_directory();
  for (auto _ : state) {
    const velk::VelkManifest* entry =
        velk::VelkManifest::shared([](const velk::VelkManifest& manifest) { return &manifest; });
    benchmark::DoNotOptimize(entry);
  }
}

void floor_of_every_call(benchmark::State& state) {
  package_directory();
  for (auto _ : state) {
    std::optional<std::string> directory = velk::environment_variable("CARGO_MANIFEST_DIR");
    std::string path = std::move(*directory);
    if (!path.empty() && path.back() != '/') path += '/';
    path += "Cargo.toml";
    const bool exists = velk::file_exists(path);
    const auto time = velk::file_modified_time(path);
    benchmark::DoNotOptimize(exists);
    benchmark::DoNotOptimize(time);
  }
}

BENCHMARK(floor_of_every_call)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(shared_hit)->Threads(1)->Threads(8)->UseRealTime();

} // namespace
