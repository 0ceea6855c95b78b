// Mutex: re-entrant locking, exclusion between threads, and its failure texts.
#include "decoder/foundation/mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "decoder/foundation/exception.h"
#include "platform/win32_sync.h"

namespace Orvex {
namespace {

// Runs an operation and turns its outcome into text: the message of an Exception, or "<no
// failure>" when it returns normally. Other exception types pass through. The tests use it to
// compare refused locks and unlocks by message, while they count locks against unlocks on one
// Mutex, from its owner and from a second thread.
std::string failure_of(auto&& operation) {
  try {
    operation();
  } catch (const Exception& e) {
    return e.message();
  }
  return "<no failure>";
}

TEST(Mutex, TheOwnerMayLockAgainAndUnlocksAsOften) {
  Mutex mutex;
  EXPECT_EQ(mutex.lock(), WAIT_OBJECT_0);
  EXPECT_EQ(mutex.lock(), WAIT_OBJECT_0);
  mutex.unlock();
  mutex.unlock();
  EXPECT_EQ(failure_of([&] { mutex.unlock(); }), "Could not unlock mutex");
  mutex.close();
}

TEST(Mutex, ExcludesOtherThreadsUntilFullyUnlocked) {
  Mutex mutex;
  mutex.lock();
  mutex.lock();
  std::atomic<bool> entered = false;
  std::thread other([&] {
    mutex.lock();
    entered = true;
    mutex.unlock();
  });
  mutex.unlock();
  // Still held once: the other thread cannot have entered.
  std::this_thread::yield();
  // Two locks less one unlock leave one hold, so this must be false however the threads are
  // scheduled.
  EXPECT_FALSE(entered);
  mutex.unlock();
  // Joining first makes the next check certain and lets the other thread finish its unlock before
  // close.
  other.join();
  EXPECT_TRUE(entered);
  mutex.close();
}

TEST(Mutex, AThreadThatDoesNotOwnItCannotUnlockIt) {
  Mutex mutex;
  mutex.lock();
  std::string failure;
  // The exception is caught inside the thread, since one that left it would end the process. The
  // join orders the write to failure before the read.
  std::thread other([&] { failure = failure_of([&] { mutex.unlock(); }); });
  other.join();
  EXPECT_EQ(failure, "Could not unlock mutex");
  mutex.unlock();
  mutex.close();
}

TEST(Mutex, CloseTwiceDoesNothingTheSecondTime) {
  Mutex mutex;
  EXPECT_TRUE(mutex.is_open());
  mutex.close();
  EXPECT_FALSE(mutex.is_open());
  mutex.close();
  EXPECT_EQ(failure_of([&] { mutex.lock(); }), "Could not lock mutex");
  EXPECT_EQ(failure_of([&] { mutex.unlock(); }), "Could not unlock mutex");
}

}  // namespace
}  // namespace Orvex
