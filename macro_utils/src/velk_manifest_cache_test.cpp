// The manifest cache behind VelkManifest::shared. The cache is process-wide, so every test
// works in its own directory: its manifest paths are keys that no other test touches.
//
// A read is observed without any counter: a hit lends the very record (same address, same
// document) and shows the text as it was cached even after the file's text was changed under
// an unchanged time; a re-read shows the new text.

#include "macro_utils/src/velk_manifest.hpp"
#include "macro_utils/src/velk_manifest_test_support.hpp"

#include <barrier>
#include <latch>
#include <thread>

namespace velk {
namespace {

using testing_support::modified_time_of;
using testing_support::PackageTest;
using testing_support::panic_message;
using testing_support::set_modified_time;
using testing_support::write_file;

struct Observed {
  const VelkManifest* record = nullptr;
  const toml::Table* root = nullptr;
  std::string text;
  ModifiedTime stored_time;
};

Observed observe() {
  return VelkManifest::shared([](const VelkManifest& manifest) {
    return Observed{.record = &manifest,
                    .root = &manifest.manifest.root(),
                    .text = std::string(manifest.manifest.text()),
                    .stored_time = manifest.modified_time};
  });
}

constexpr ModifiedTime base_time{.seconds = 1'700'000'000, .nanoseconds = 500'000'000};

class ManifestCache : public PackageTest {
protected:
  // Writes the manifest with `text` and gives it `time`.
  void put(const std::string& text, ModifiedTime time = base_time) {
    write_file(manifest_, text);
    set_modified_time(manifest_, time);
  }

  void SetUp() override {
    PackageTest::SetUp();
    manifest_ = write_manifest("", "");
    set_variable(dir_);
  }

  std::string manifest_;
};

TEST_F(ManifestCache, AHitLendsTheSameRecordWithoutReadingTheFile) {
  put("a = 1\n");
  const Observed first = observe();
  EXPECT_EQ(first.text, "a = 1\n");
  EXPECT_EQ(first.stored_time, base_time);

  const Observed second = observe();
  EXPECT_EQ(second.record, first.record);
  EXPECT_EQ(second.root, first.root) << "the document must be the cached one, not a copy";

  put("a = 2\n", base_time); // new text, same time: not seen
  const Observed third = observe();
  EXPECT_EQ(third.record, first.record);
  EXPECT_EQ(third.text, "a = 1\n");
}

TEST_F(ManifestCache, AnyChangeOfTheTimeRereadsTheFile) {
  const ModifiedTime moves[] = {
      {.seconds = base_time.seconds + 1, .nanoseconds = base_time.nanoseconds},     // later
      {.seconds = base_time.seconds - 100, .nanoseconds = base_time.nanoseconds},   // earlier
      {.seconds = base_time.seconds, .nanoseconds = base_time.nanoseconds + 1},     // 1 ns later
      {.seconds = base_time.seconds, .nanoseconds = base_time.nanoseconds - 1},     // 1 ns earlier
      {.seconds = base_time.seconds + 1, .nanoseconds = base_time.nanoseconds - 1}, // both
  };
  int generation = 0;
  put("generation = 0\n");
  Observed previous = observe();
  for (const ModifiedTime& time : moves) {
    SCOPED_TRACE(testing::Message() << time.seconds << "." << time.nanoseconds);
    const std::string text = "generation = " + std::to_string(++generation) + "\n";
    put(text, time);
    const Observed reread = observe();
    EXPECT_EQ(reread.text, text);
    EXPECT_EQ(reread.stored_time, time);
    EXPECT_NE(reread.root, previous.root) << "the entry must hold a newly parsed document";
    EXPECT_EQ(observe().root, reread.root) << "the new entry must be cached in turn";
    // Back to the time before: a change again, read again.
    put("back = true\n", previous.stored_time);
    EXPECT_EQ(observe().text, "back = true\n");
    put(text, time);
    previous = observe();
    EXPECT_EQ(previous.text, text);
  }
}

TEST_F(ManifestCache, EachManifestPathHasItsOwnEntry) {
  const std::string other = write_manifest("other", "which = \"other\"\n");
  set_modified_time(other, base_time);
  put("which = \"first\"\n");

  const Observed first = observe();
  set_variable(dir_ + "/other");
  const Observed second = observe();
  EXPECT_NE(first.record, second.record);
  EXPECT_EQ(second.text, "which = \"other\"\n");

  for (int round = 0; round < 3; ++round) {
    set_variable(dir_);
    EXPECT_EQ(observe().record, first.record);
    set_variable(dir_ + "/other");
    EXPECT_EQ(observe().record, second.record);
  }
}

TEST_F(ManifestCache, SpellingsWithTheSameComponentsShareOneEntry) {
  put("x = 1\n");
  const Observed first = observe();
  put("x = 2\n", base_time); // a second read would show this
  for (const std::string& spelling : {dir_ + "/", dir_ + "//", dir_ + "/./", "/" + dir_}) {
    set_variable(spelling);
    const Observed same = observe();
    EXPECT_EQ(same.record, first.record) << spelling;
    EXPECT_EQ(same.text, "x = 1\n") << spelling;
  }
}

TEST_F(ManifestCache, PathsThroughLinksOrParentsAreOtherEntries) {
  put("x = 1\n");
  const Observed first = observe();
  put("x = 2\n", base_time);
  std::filesystem::create_directory(dir_ + "/sub");
  std::filesystem::create_directory_symlink(dir_, dir_ + "/link");
  for (const std::string& spelling : {dir_ + "/link", dir_ + "/sub/.."}) {
    set_variable(spelling);
    const Observed other = observe();
    EXPECT_NE(other.record, first.record) << spelling;
    EXPECT_EQ(other.text, "x = 2\n") << spelling;
  }
}

TEST_F(ManifestCache, AFailedReadLeavesTheStaleEntryInPlace) {
  struct Fault {
    const char* name;
    std::string text;
    std::string message;
  };
  const Fault faults[] = {
      {"invalid TOML", "= 1\n", "Failed to parse cargo manifest: " + manifest_},
      {"invalid UTF-8", "a = \"\xE9\"\n", "Unable to read cargo manifest: " + manifest_},
  };
  put("good = true\n");
  const Observed cached = observe();
  for (const auto& fault : faults) {
    SCOPED_TRACE(fault.name);
    bool called = false;
    put(fault.text, {.seconds = base_time.seconds + 5, .nanoseconds = 0});
    EXPECT_EQ(
        panic_message([&] { VelkManifest::shared([&](const VelkManifest&) { called = true; }); }),
        fault.message);
    EXPECT_FALSE(called);
    // Tried again on the next call, not remembered as failed.
    EXPECT_EQ(panic_message([] { observe(); }), fault.message);
    // Back at the cached time the stale entry answers: it was kept, and the bad text is not read.
    set_modified_time(manifest_, base_time);
    const Observed stale = observe();
    EXPECT_EQ(stale.record, cached.record);
    EXPECT_EQ(stale.text, "good = true\n");
  }
}

TEST_F(ManifestCache, APanickingFunctionLeavesTheLockFreeAndTheEntryCached) {
  put("p = 1\n");
  // On a miss: the record that the call inserted stays.
  const VelkManifest* lent = nullptr;
  EXPECT_EQ(panic_message([&] {
              VelkManifest::shared([&](const VelkManifest& manifest) -> int {
                lent = &manifest;
                throw Panic("from the function");
              });
            }),
            "from the function");
  put("p = 2\n", base_time);
  EXPECT_EQ(observe().record, lent);

  // On a hit, then both lock modes from another thread.
  EXPECT_EQ(panic_message(
                [] { VelkManifest::shared([](const VelkManifest&) { throw Panic("again"); }); }),
            "again");
  std::thread([&] {
    EXPECT_EQ(observe().record, lent);                                    // read lock
    put("p = 3\n", {.seconds = base_time.seconds + 1, .nanoseconds = 0}); // miss: write lock
    EXPECT_EQ(observe().text, "p = 3\n");
  }).join();
}

TEST_F(ManifestCache, HandsBackTheFunctionsResultAndCallsItOnce) {
  put("[dependencies]\nvelk = \"1\"\n");
  int calls = 0;
  auto counted = [&calls](const VelkManifest& manifest) {
    ++calls;
    return manifest.manifest.root().get("dependencies") != nullptr;
  };
  EXPECT_TRUE(VelkManifest::shared(counted)); // miss
  EXPECT_TRUE(VelkManifest::shared(counted)); // hit
  EXPECT_EQ(calls, 2);

  // A move-only result and a move-only function.
  auto owned = std::make_unique<int>(7);
  std::unique_ptr<int> back = VelkManifest::shared(
      [owned = std::move(owned)](const VelkManifest&) mutable { return std::move(owned); });
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(*back, 7);
}

// Two calls that miss together: each reads, each inserts, the later insertion replaces the
// earlier record, and each function is lent the record of its own call.
std::barrier<>* both_missed = nullptr;
std::latch* first_done = nullptr;
thread_local bool waits_for_the_first = false;

void meet_after_the_read() {
  both_missed->arrive_and_wait();              // both have read before either inserts
  if (waits_for_the_first) first_done->wait(); // then the first inserts and returns
}

TEST_F(ManifestCache, TwoCallsMissingAtOnceEachUseTheRecordTheyInserted) {
  put("shared = 1\n");
  std::barrier<> barrier(2);
  std::latch latch(1);
  both_missed = &barrier;
  first_done = &latch;
  detail::set_miss_hook_for_testing(meet_after_the_read);

  Observed first;
  Observed second;
  std::thread first_thread([&] {
    first = observe();
    latch.count_down();
  });
  std::thread second_thread([&] {
    waits_for_the_first = true;
    second = observe();
  });
  first_thread.join();
  second_thread.join();
  detail::set_miss_hook_for_testing(nullptr);

  EXPECT_NE(first.root, second.root) << "both calls must have read and inserted";
  EXPECT_EQ(first.text, "shared = 1\n");
  EXPECT_EQ(second.text, "shared = 1\n");
  EXPECT_EQ(observe().root, second.root) << "the later insertion must be the entry";
}

} // namespace
} // namespace velk
