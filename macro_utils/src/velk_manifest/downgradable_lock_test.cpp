#include "macro_utils/src/velk_manifest/downgradable_lock.hpp"

#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <vector>

namespace velk {
namespace {

// A static of the lock needs neither set-up nor clean-up.
constinit DowngradableLock static_lock;
static_assert(std::is_trivially_destructible_v<DowngradableLock>);

TEST(DowngradableLock, ReadersShareTheLock) {
  DowngradableLock lock;
  auto first = lock.read();
  std::atomic<bool> second_in = false;
  std::thread other([&] {
    auto second = lock.read();
    second_in = true;
  });
  other.join(); // would hang if readers excluded one another
  EXPECT_TRUE(second_in);
  EXPECT_TRUE(first.owns_lock());
}

TEST(DowngradableLock, AWriterExcludesReadersAndWriters) {
  DowngradableLock lock;
  std::atomic<int> inside = 0;
  std::atomic<bool> overlap = false;
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        if ((i + t) % 3 == 0) {
          auto guard = lock.write();
          if (inside.fetch_add(100) != 0) overlap = true;
          inside.fetch_sub(100);
        } else {
          auto guard = lock.read();
          if (inside.fetch_add(1) >= 100) overlap = true;
          inside.fetch_sub(1);
        }
      }
    });
  }
  for (auto& thread : threads)
    thread.join();
  EXPECT_FALSE(overlap);
}

// The downgrade must not pass through "free": a writer that waits for the lock while it is
// held for writing may enter only after the downgraded read lock is released.
TEST(DowngradableLock, DowngradeLetsNoWriterIn) {
  for (int round = 0; round < 50; ++round) {
    DowngradableLock lock;
    std::atomic<int> value = 0;
    auto write = lock.write();
    std::atomic<bool> writer_started = false;
    std::thread writer([&] {
      writer_started = true;
      auto guard = lock.write();
      value = 2;
    });
    // The writer must be blocked on the lock before the downgrade, or a downgrade that frees the
    // lock for a moment could go unnoticed.
    while (!writer_started || !lock.has_waiting_writer())
      std::this_thread::yield();
    value = 1;
    auto read = std::move(write).downgrade();
    for (int spin = 0; spin < 200; ++spin)
      std::this_thread::yield();
    EXPECT_EQ(value.load(), 1) << "a writer came in during or after the downgrade";
    read.release();
    writer.join();
    EXPECT_EQ(value.load(), 2);
  }
}

TEST(DowngradableLock, ReadersJoinADowngradedLock) {
  DowngradableLock lock;
  auto write = lock.write();
  std::atomic<bool> reader_in = false;
  std::thread reader([&] {
    auto guard = lock.read();
    reader_in = true;
  });
  auto read = std::move(write).downgrade();
  reader.join(); // would hang if the downgraded lock excluded readers
  EXPECT_TRUE(reader_in);
}

TEST(DowngradableLock, AWaitingWriterIsNotStarvedByReaders) {
  DowngradableLock lock;
  std::atomic<bool> stop = false;
  std::atomic<bool> written = false;
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&] {
      while (!stop)
        auto guard = lock.read();
    });
  }
  std::thread writer([&] {
    auto guard = lock.write();
    written = true;
  });
  writer.join();
  stop = true;
  for (auto& reader : readers)
    reader.join();
  EXPECT_TRUE(written);
}

TEST(DowngradableLock, APanicUnderTheWriteLockPoisonsItAndThePoisonIsOnlyReported) {
  DowngradableLock lock;
  EXPECT_FALSE(lock.write().poisoned());
  { auto read = lock.read(); }
  EXPECT_THROW(
      {
        auto read = lock.read();
        throw std::runtime_error("under the read lock");
      },
      std::runtime_error);
  EXPECT_FALSE(lock.is_poisoned()) << "releasing a read lock never poisons";

  EXPECT_THROW(
      {
        auto write = lock.write();
        throw std::runtime_error("under the write lock");
      },
      std::runtime_error);
  EXPECT_TRUE(lock.is_poisoned());
  // Free again, and usable in both modes; the guards report the mark.
  {
    auto write = lock.write();
    EXPECT_TRUE(write.poisoned());
    auto read = std::move(write).downgrade();
    EXPECT_TRUE(read.poisoned());
  }
  std::thread([&] { EXPECT_TRUE(lock.read().poisoned()); }).join();
}

TEST(DowngradableLock, AGuardTakenWhileAnotherExceptionIsInFlightPoisonsOnlyOnItsOwnUnwind) {
  DowngradableLock lock;
  struct TakesTheLockWhileUnwinding {
    DowngradableLock& lock;
    ~TakesTheLockWhileUnwinding() { auto write = lock.write(); } // during unwinding, no new panic
  };
  EXPECT_THROW(
      {
        TakesTheLockWhileUnwinding taker{lock};
        throw std::runtime_error("elsewhere");
      },
      std::runtime_error);
  EXPECT_FALSE(lock.is_poisoned());
}

TEST(DowngradableLock, ConstantInitialisedStaticStartsFree) {
  EXPECT_FALSE(static_lock.is_poisoned());
  auto write = static_lock.write();
  auto read = std::move(write).downgrade();
  EXPECT_TRUE(read.owns_lock());
}

} // namespace
} // namespace velk
