// Faults of the file-status query that a real file system cannot be made to show on demand: the
// file vanishing between the existence test and the time lookup. This test binary is linked with
// `-Wl,--wrap=stat`, so every stat(2) call of the library goes through __wrap_stat below, which
// counts the calls and fails the one a test asks for.

#include "macro_utils/src/velk_manifest.hpp"
#include "macro_utils/src/velk_manifest_test_support.hpp"

#include <atomic>

extern "C" int __real_stat(const char* path, struct stat* status);

namespace {
std::atomic<int> stat_calls = 0;
std::atomic<int> fail_call = -1; // the number of the call to fail, counted from 1; -1: none
std::atomic<int> fail_errno = 0;
} // namespace

extern "C" int __wrap_stat(const char* path, struct stat* status) {
  const int call = stat_calls.fetch_add(1) + 1;
  if (call == fail_call.load()) {
    errno = fail_errno.load();
    return -1;
  }
  return __real_stat(path, status);
}

namespace velk {
namespace {

using testing_support::PackageTest;
using testing_support::panic_message;
using testing_support::set_modified_time;

class StatFaults : public PackageTest {
protected:
  void SetUp() override {
    PackageTest::SetUp();
    manifest_ = write_manifest("", "k = 1\n");
    set_modified_time(manifest_, {.seconds = 1'650'000'000, .nanoseconds = 3});
    set_variable(dir_);
  }
  void TearDown() override {
    fail_call = -1;
    PackageTest::TearDown();
  }

  // Fails the `nth` stat of the next shared call with `error`.
  static void fail_stat(int nth, int error) {
    fail_errno = error;
    fail_call = stat_calls.load() + nth;
  }

  static const VelkManifest* lent() {
    return VelkManifest::shared([](const VelkManifest& manifest) { return &manifest; });
  }

  std::string manifest_;
};

TEST_F(StatFaults, EveryCallQueriesTheFileStatusTwice) {
  const int before_miss = stat_calls.load();
  const VelkManifest* record = lent();
  EXPECT_EQ(stat_calls.load() - before_miss, 2);
  const int before_hit = stat_calls.load();
  EXPECT_EQ(lent(), record);
  EXPECT_EQ(stat_calls.load() - before_hit, 2);
}

struct TimeFault {
  int error;
  const char* debug;
};

TEST_F(StatFaults, AFailedTimeLookupPanicsWithTheErrorsDebugFormAndChangesNothing) {
  const TimeFault faults[] = {
      {ENOENT, R"(Os { code: 2, kind: NotFound, message: "No such file or directory" })"},
      {EACCES, R"(Os { code: 13, kind: PermissionDenied, message: "Permission denied" })"},
      {EIO, R"(Os { code: 5, kind: Uncategorized, message: "Input/output error" })"},
  };
  const VelkManifest* record = lent();
  for (const auto& fault : faults) {
    SCOPED_TRACE(fault.error);
    bool called = false;
    fail_stat(2, fault.error);
    EXPECT_EQ(
        panic_message([&] { VelkManifest::shared([&](const VelkManifest&) { called = true; }); }),
        std::string("The Cargo.toml should have a modified time: ") + fault.debug);
    EXPECT_FALSE(called);
    EXPECT_EQ(lent(), record) << "the lock must be free and the entry unchanged";
  }
}

TEST_F(StatFaults, AFailedExistenceTestGivesTheMissingManifestMessageWhateverTheReason) {
  for (const int error : {ENOENT, EACCES, ENOTDIR, ENAMETOOLONG, ELOOP}) {
    fail_stat(1, error);
    EXPECT_EQ(panic_message([] { VelkManifest::get_manifest_path(); }),
              "Cargo manifest does not exist at path " + manifest_)
        << error;
  }
}

} // namespace
} // namespace velk
