// The stand-ins for the Win32 synchronisation services.
#include "platform/win32_sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/win32_error.h"

namespace {

// Tests mutexes, handles, interlocked counters, critical sections and the last error, mostly by
// setting a second thread against the first. Ownership goes by thread, so a wait by the owner
// would simply succeed; another thread therefore probes with a timeout of 0, where WAIT_TIMEOUT
// means that the mutex is held. Results that threads leave in plain variables are read after join.
TEST(Win32Mutex, IsCreatedUnownedAndIsReentrantForItsOwner) {
  HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
  ASSERT_NE(mutex, nullptr);
  ASSERT_NE(mutex, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(ReleaseMutex(mutex));  // nobody owns it yet
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
  EXPECT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0);
  // The owner's second wait adds a level, so it takes two releases to free the mutex and the third
  // one fails.
  EXPECT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_FALSE(ReleaseMutex(mutex));
  EXPECT_TRUE(CloseHandle(mutex));
}

TEST(Win32Mutex, AnInitiallyOwnedMutexBelongsToItsCreator) {
  HANDLE mutex = CreateMutexA(nullptr, TRUE, nullptr);
  ASSERT_NE(mutex, nullptr);
  DWORD other_result = 0;
  std::thread other([&] { other_result = WaitForSingleObject(mutex, 0); });
  other.join();
  EXPECT_EQ(other_result, WAIT_TIMEOUT);
  EXPECT_TRUE(ReleaseMutex(mutex));
  std::thread later([&] {
    other_result = WaitForSingleObject(mutex, 0);
    // Only the owner can release, so this thread has to do it before it ends.
    ReleaseMutex(mutex);
  });
  later.join();
  EXPECT_EQ(other_result, WAIT_OBJECT_0);
  EXPECT_TRUE(CloseHandle(mutex));
}

TEST(Win32Mutex, NamedMutexesAreRefused) {
  EXPECT_EQ(CreateMutexA(nullptr, FALSE, "Global\\orvex"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(Win32Mutex, GuardsACounterAcrossThreads) {
  HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
  int counter = 0;  // deliberately not atomic: only the mutex protects it
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        // A failed ASSERT ends only this thread's loop; the total then falls short of 4 * 2000 =
        // 8000.
        ASSERT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0);
        ++counter;
        ASSERT_TRUE(ReleaseMutex(mutex));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(counter, 8000);
  EXPECT_TRUE(CloseHandle(mutex));
}

TEST(Win32Handles, ClosedAndForgedHandlesFailCleanly) {
  HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
  EXPECT_TRUE(CloseHandle(mutex));
  EXPECT_FALSE(CloseHandle(mutex));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // An endless wait on a dead handle must fail at once, or the test would hang.
  EXPECT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_FAILED);
  EXPECT_FALSE(ReleaseMutex(mutex));
  // The casts give the list's elements one type, which the loop needs to deduce it.
  for (HANDLE forged : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE,
                        reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(0x12345))}) {
    EXPECT_FALSE(CloseHandle(forged));
    EXPECT_EQ(WaitForSingleObject(forged, INFINITE), WAIT_FAILED);
  }
}

TEST(Win32Handles, DistinctMutexesHaveDistinctHandles) {
  HANDLE a = CreateMutexA(nullptr, FALSE, nullptr);
  HANDLE b = CreateMutexA(nullptr, FALSE, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(WaitForSingleObject(a, INFINITE), WAIT_OBJECT_0);
  std::thread other([&] {
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);  // a's owner does not hold b
    EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_TIMEOUT);
    ReleaseMutex(b);
  });
  other.join();
  ReleaseMutex(a);
  CloseHandle(a);
  CloseHandle(b);
}

TEST(Interlocked, ReturnsTheNewValueAndIsAtomic) {
  volatile LONG value = 0;
  EXPECT_EQ(InterlockedIncrement(&value), 1);
  EXPECT_EQ(InterlockedDecrement(&value), 0);
  EXPECT_EQ(InterlockedDecrement(&value), -1);
  // The new value comes before the expected one: the value is -1 as expected, so 5 is stored and
  // the old -1 returned.
  EXPECT_EQ(InterlockedCompareExchange(&value, 5, -1), -1);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(InterlockedCompareExchange(&value, 9, 0), 5);  // no match, no store
  EXPECT_EQ(value, 5);

  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        // Each round adds one on balance, so four threads of 10000 rounds take the value from 5 to
        // 40005.
        InterlockedIncrement(&value);
        InterlockedIncrement(&value);
        InterlockedDecrement(&value);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(value, 5 + 40000);
}

TEST(CriticalSection, IsReentrantAndExcludesOtherThreads) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  EnterCriticalSection(&section);
  EnterCriticalSection(&section);
  // This is atomic because the main thread reads it while the other thread may be writing it.
  std::atomic<bool> entered = false;
  std::thread other([&] {
    EnterCriticalSection(&section);
    entered = true;
    LeaveCriticalSection(&section);
  });
  // Two entries need two leaves, so the section is still held after this one.
  LeaveCriticalSection(&section);
  // Yielding only gives the other thread a chance to run; the check below holds whether or not it
  // has started.
  std::this_thread::yield();
  EXPECT_FALSE(entered);
  LeaveCriticalSection(&section);
  other.join();
  EXPECT_TRUE(entered);
  // The section may go only after the join, when no thread can still be using it.
  DeleteCriticalSection(&section);
}

TEST(LastError, IsKeptPerThread) {
  SetLastError(1234);
  DWORD seen = 0;
  std::thread other([&] {
    SetLastError(99);
    seen = GetLastError();
  });
  other.join();
  // Each thread must see its own code: 99 there, and still 1234 here although the other thread set
  // its code later.
  EXPECT_EQ(seen, 99u);
  EXPECT_EQ(GetLastError(), 1234u);
}

}  // namespace
