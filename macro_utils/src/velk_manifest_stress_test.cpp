// Many callers of VelkManifest::shared at once while the manifest's time keeps flipping, with
// functions that sometimes panic. Run under ThreadSanitizer (the TSan build) to check the lock;
// the assertions check that no call is lost or sees a torn entry.

#include "macro_utils/src/velk_manifest.hpp"
#include "macro_utils/src/velk_manifest_test_support.hpp"

#include <atomic>
#include <thread>
#include <vector>

namespace velk {
namespace {

using testing_support::PackageTest;
using testing_support::set_modified_time;

using ManifestCacheStress = PackageTest;

TEST_F(ManifestCacheStress, ConcurrentCallsWhileTheTimeFlips) {
  constexpr int callers = 8;
  constexpr int calls_per_caller = 1500;
  const std::string text = "[dependencies]\nvelk = \"1\"\n";
  const ModifiedTime times[2] = {{.seconds = 1'700'000'000, .nanoseconds = 1},
                                 {.seconds = 1'700'000'000, .nanoseconds = 2}};
  const std::string manifest = write_manifest("", text);
  set_modified_time(manifest, times[0]);
  set_variable(dir_);

  std::atomic<bool> stop = false;
  std::thread flipper([&] {
    for (unsigned flip = 0; !stop.load(std::memory_order_relaxed); ++flip) {
      set_modified_time(manifest, times[flip % 2]);
      std::this_thread::yield();
    }
  });

  std::atomic<int> returned = 0;
  std::atomic<int> panicked = 0;
  std::atomic<int> wrong = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < callers; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < calls_per_caller; ++i) {
        const bool planned_panic = (i + t) % 7 == 0;
        try {
          const std::string path = VelkManifest::shared([&](const VelkManifest& entry) {
            // The entry must be whole and unchanging while it is lent.
            const bool known_time =
                entry.modified_time == times[0] || entry.modified_time == times[1];
            if (!known_time || entry.manifest.text() != text) wrong.fetch_add(1);
            if (planned_panic) throw Panic("planned");
            tokens::TokenStream out;
            syntax::to_tokens(entry.get_path("velk_material"), out);
            return std::to_string(out.size());
          });
          if (planned_panic || path != "6") wrong.fetch_add(1); // `::velk::material`: 6 tokens
          returned.fetch_add(1);
        } catch (const Panic& panic) {
          if (!planned_panic || std::string_view(panic.what()) != "planned") wrong.fetch_add(1);
          panicked.fetch_add(1);
        }
      }
    });
  }
  for (auto& thread : threads)
    thread.join();
  stop = true;
  flipper.join();

  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(returned.load() + panicked.load(), callers * calls_per_caller);
  int planned = 0;
  for (int t = 0; t < callers; ++t) {
    for (int i = 0; i < calls_per_caller; ++i)
      planned += (i + t) % 7 == 0;
  }
  EXPECT_EQ(panicked.load(), planned);

  // Settled: the next two calls agree on one entry, stored under the file's time.
  const auto settled = [] {
    return VelkManifest::shared([](const VelkManifest& entry) {
      return std::pair{&entry, entry.modified_time};
    });
  };
  const auto [record, time] = settled();
  EXPECT_EQ(settled().first, record);
  EXPECT_EQ(time, testing_support::modified_time_of(manifest));
}

} // namespace
} // namespace velk
