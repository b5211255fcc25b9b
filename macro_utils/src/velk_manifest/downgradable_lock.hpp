#pragma once

#include <atomic>
#include <cassert>
#include <cstdint>
#include <exception>
#include <utility>

namespace velk {

// A reader-writer lock whose write lock can be turned into a read lock without a moment in which
// the lock is free, and with a poisoned mark in the manner of Rust's RwLock: a write guard that
// is destroyed while an exception unwinds past it marks the lock. The mark is only reported;
// the lock works the same with or without it.
//
// One 32-bit word holds the whole state, so that waiting is a futex on that word (C++20
// atomic wait) and the lock is constexpr-constructible and trivially destructible: a
// constant-initialised static of it needs no set-up and registers no clean-up.
//
//   bit 31      a writer holds the lock
//   bit 30      a writer waits: new readers hold back, so a stream of readers cannot starve it
//   bits 0..29  the number of readers that hold the lock
//
// Downgrade turns "writer holds" into "one reader holds" in one store; the word never passes
// through "free", so no writer can come in between.
//
// Not recursive: a thread that holds the read lock must not take it again, since a waiting
// writer holds new readers back.
class DowngradableLock {
public:
  class ReadGuard;
  class WriteGuard;

  constexpr DowngradableLock() = default;
  DowngradableLock(const DowngradableLock&) = delete;
  DowngradableLock& operator=(const DowngradableLock&) = delete;

  // Both return a guard that owns the lock in its mode; the guard tells whether the lock was
  // marked poisoned when it was taken.
  ReadGuard read();
  WriteGuard write();

  bool is_poisoned() const { return poisoned_.load(std::memory_order_relaxed); }
  // Whether a writer is blocked waiting for the lock; a snapshot, for tests.
  bool has_waiting_writer() const {
    return (state_.load(std::memory_order_relaxed) & writer_waits) != 0;
  }

private:
  static constexpr std::uint32_t writer_holds = 1u << 31;
  static constexpr std::uint32_t writer_waits = 1u << 30;
  static constexpr std::uint32_t reader_mask = writer_waits - 1;

  void lock_shared();
  void unlock_shared();
  void lock_exclusive();
  void unlock_exclusive();
  void downgrade();

  std::atomic<std::uint32_t> state_{0};
  std::atomic<bool> poisoned_{false};
};

class DowngradableLock::ReadGuard {
public:
  ReadGuard(ReadGuard&& other) noexcept
      : lock_(std::exchange(other.lock_, nullptr)), poisoned_(other.poisoned_) {}
  ReadGuard& operator=(ReadGuard&&) = delete;
  ~ReadGuard() { release(); }

  bool poisoned() const { return poisoned_; }
  bool owns_lock() const { return lock_ != nullptr; }

  // Releases early; the destructor then does nothing. Releasing a read lock never poisons.
  void release() {
    if (lock_ != nullptr) std::exchange(lock_, nullptr)->unlock_shared();
  }

private:
  friend class DowngradableLock;
  ReadGuard(DowngradableLock* lock, bool poisoned) : lock_(lock), poisoned_(poisoned) {}

  DowngradableLock* lock_;
  bool poisoned_;
};

class DowngradableLock::WriteGuard {
public:
  WriteGuard(WriteGuard&& other) noexcept
      : lock_(std::exchange(other.lock_, nullptr)), poisoned_(other.poisoned_),
        exceptions_at_entry_(other.exceptions_at_entry_) {}
  WriteGuard& operator=(WriteGuard&&) = delete;
  ~WriteGuard() {
    if (lock_ == nullptr) return;
    // More exceptions in flight than when the lock was taken: this guard is being destroyed by
    // an unwinding panic, so whatever the lock protects may be half-changed.
    if (std::uncaught_exceptions() > exceptions_at_entry_) {
      lock_->poisoned_.store(true, std::memory_order_relaxed);
    }
    lock_->unlock_exclusive();
  }

  bool poisoned() const { return poisoned_; }

  // Turns this write lock into a read lock without releasing it; this guard gives up the lock.
  ReadGuard downgrade() && {
    assert(lock_ != nullptr && "downgrade of a write guard that no longer owns the lock");
    DowngradableLock* lock = std::exchange(lock_, nullptr);
    lock->downgrade();
    return ReadGuard(lock, poisoned_);
  }

private:
  friend class DowngradableLock;
  WriteGuard(DowngradableLock* lock, bool poisoned)
      : lock_(lock), poisoned_(poisoned), exceptions_at_entry_(std::uncaught_exceptions()) {}

  DowngradableLock* lock_;
  bool poisoned_;
  int exceptions_at_entry_;
};

inline DowngradableLock::ReadGuard DowngradableLock::read() {
  lock_shared();
  return ReadGuard(this, is_poisoned());
}

inline DowngradableLock::WriteGuard DowngradableLock::write() {
  lock_exclusive();
  return WriteGuard(this, is_poisoned());
}

inline void DowngradableLock::lock_shared() {
  std::uint32_t state = state_.load(std::memory_order_relaxed);
  for (;;) {
    if ((state & (writer_holds | writer_waits)) != 0) {
      state_.wait(state, std::memory_order_relaxed);
      state = state_.load(std::memory_order_relaxed);
      continue;
    }
    assert((state & reader_mask) != reader_mask && "too many readers");
    if (state_.compare_exchange_weak(state, state + 1, std::memory_order_acquire,
                                     std::memory_order_relaxed)) {
      return;
    }
  }
}

inline void DowngradableLock::unlock_shared() {
  const std::uint32_t before = state_.fetch_sub(1, std::memory_order_release);
  // The last reader leaves while a writer waits for exactly this: wake it. Without a waiting
  // writer nobody can be blocked on a lock held only by readers.
  if ((before & reader_mask) == 1 && (before & writer_waits) != 0) state_.notify_all();
}

inline void DowngradableLock::lock_exclusive() {
  std::uint32_t state = state_.load(std::memory_order_relaxed);
  for (;;) {
    if ((state & (writer_holds | reader_mask)) == 0) {
      // Taking the lock clears the waiting mark; any other waiting writer sets it again on its
      // next turn round this loop.
      if (state_.compare_exchange_weak(state, writer_holds, std::memory_order_acquire,
                                       std::memory_order_relaxed)) {
        return;
      }
      continue;
    }
    if ((state & writer_waits) == 0) {
      if (!state_.compare_exchange_weak(state, state | writer_waits, std::memory_order_relaxed,
                                        std::memory_order_relaxed)) {
        continue;
      }
      state |= writer_waits;
    }
    state_.wait(state, std::memory_order_relaxed);
    state = state_.load(std::memory_order_relaxed);
  }
}

inline void DowngradableLock::unlock_exclusive() {
  // Keeps a waiting writer's mark, so that readers still hold back for it.
  state_.fetch_and(writer_waits, std::memory_order_release);
  state_.notify_all();
}

inline void DowngradableLock::downgrade() {
  // writer_holds becomes one reader in one step; a waiting writer's mark stays, so new readers
  // may still hold back for it, but no writer can enter while this reader holds the lock.
  std::uint32_t state = state_.load(std::memory_order_relaxed);
  while (!state_.compare_exchange_weak(state, (state & writer_waits) | 1u,
                                       std::memory_order_release, std::memory_order_relaxed)) {
  }
  state_.notify_all();
}

} // namespace velk
