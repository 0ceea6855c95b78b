// Shared ownership through CountedPointer.
#include "decoder/foundation/counted_pointer.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "decoder/foundation/orvex_default_callbacks.h"

namespace Orvex {
namespace {

// Counts live instances so that a test sees exactly when one is destroyed.
struct Tracked {
  // The counter belongs to the test and must outlive each object that points to it. The tests
  // declare it before their pointers, so at scope end the pointers are destroyed first and the
  // last decrement still hits a live int.
  explicit Tracked(int* live) : live(live) { ++*live; }
  virtual ~Tracked() { --*live; }
  int* live;
};

// The vector owns heap memory that only this class's own destructor frees. If just the base part
// were destroyed, live would still fall to 0, but the payload would leak.
struct DerivedTracked : Tracked {
  using Tracked::Tracked;
  std::vector<int> payload = std::vector<int>(64);  // a larger object than its base
};

TEST(CountedPointer, AdoptsAndReleases) {
  int live = 0;
  CountedPointer<Tracked> p;
  EXPECT_EQ(p.get(), nullptr);
  EXPECT_EQ(p.use_count(), 0);
  Tracked* raw = new Tracked(&live);
  p.adopt(raw);
  EXPECT_EQ(p.get(), raw);
  EXPECT_EQ(p.use_count(), 1);
  p.adopt(raw);  // the same object changes nothing
  EXPECT_EQ(p.use_count(), 1);
  EXPECT_EQ(live, 1);
  p.adopt(nullptr);
  EXPECT_EQ(p.get(), nullptr);
  EXPECT_EQ(live, 0);
}

// The argument is built before adopt runs, so live goes from 1 to 2, then back to 1 when the first
// object loses its only owner.
TEST(CountedPointer, AdoptingAnotherObjectReleasesTheFirst) {
  int live = 0;
  CountedPointer<Tracked> p(new Tracked(&live));
  p.adopt(new Tracked(&live));
  EXPECT_EQ(live, 1);
  EXPECT_EQ(p.use_count(), 1);
}

TEST(CountedPointer, TheLastReleaseDestroys) {
  int live = 0;
  CountedPointer<Tracked> first(new Tracked(&live));
  CountedPointer<Tracked> second(first);
  EXPECT_EQ(second.get(), first.get());
  EXPECT_EQ(first.use_count(), 2);
  first.release();
  EXPECT_EQ(first.get(), nullptr);
  EXPECT_EQ(live, 1);
  EXPECT_EQ(second.use_count(), 1);
  second.release();
  EXPECT_EQ(live, 0);
  second.release();  // releasing an empty pointer does nothing
}

TEST(CountedPointer, AssignmentSharesAndSelfAssignmentChangesNothing) {
  int live = 0;
  CountedPointer<Tracked> a(new Tracked(&live));
  CountedPointer<Tracked> b(new Tracked(&live));
  b = a;
  EXPECT_EQ(live, 1);
  EXPECT_EQ(a.use_count(), 2);
  auto& alias = b;
  b = alias;
  EXPECT_EQ(a.use_count(), 2);
  // Assigning an empty handle gives up b's share: the count goes from 2 to 1 and the object lives
  // on through a.
  b = CountedPointer<Tracked>();
  EXPECT_EQ(a.use_count(), 1);
  EXPECT_EQ(b.get(), nullptr);
}

TEST(CountedPointer, MovesTransferWithoutCounting) {
  int live = 0;
  CountedPointer<Tracked> a(new Tracked(&live));
  CountedPointer<Tracked> b(std::move(a));
  EXPECT_EQ(a.get(), nullptr);
  EXPECT_EQ(b.use_count(), 1);
  CountedPointer<Tracked> c(new Tracked(&live));
  // c drops its own object, so live goes from 2 to 1, and takes over b's share without raising the
  // count.
  c = std::move(b);
  EXPECT_EQ(live, 1);
  EXPECT_EQ(c.use_count(), 1);
}

// The converting copy shares one count with its source. The derived handle goes first, so the last
// release, the one that deletes, runs through the base type.
TEST(CountedPointer, ABaseHandleDestroysTheWholeDerivedObject) {
  int live = 0;
  CountedPointer<DerivedTracked> derived(new DerivedTracked(&live));
  CountedPointer<Tracked> base(derived);
  EXPECT_EQ(base.use_count(), 2);
  derived.release();
  base.release();
  EXPECT_EQ(live, 0);

  // Callbacks are held through their interface; the sanitizer sees a
  // mismatched delete if the interface cannot destroy the real object.
  CountedPointer<Orvex_ProcessCallbacks> callbacks(new Orvex_DefaultCallbacks());
  EXPECT_FALSE(callbacks->interrupted());
}

TEST(CountedPointer, ReleasingTheObjectThatHoldsTheSourceIsSafe) {
  struct Node {
    CountedPointer<Node> next;
  };
  CountedPointer<Node> head(new Node);
  head->next.adopt(new Node);
  // The second node's only owner is the next field inside the first node. The assignment must take
  // its new share before it drops the old head, or it would read a freed field. The count ends at
  // 1 because the old head's share dies with it.
  head = head->next;  // the old head owned the pointer being copied
  EXPECT_EQ(head.use_count(), 1);
  EXPECT_EQ(head->next.get(), nullptr);
  // The source is again a field of the node being released. It is empty, so head ends up null and
  // the last node is destroyed.
  head = std::move(head->next);
  EXPECT_EQ(head.get(), nullptr);
}

TEST(CountedPointer, AccessWithoutAnObjectThrowsNullPointerException) {
  const CountedPointer<Tracked> empty;
  EXPECT_FALSE(empty);
  // The arrow operator throws before live is read, so no null pointer is followed. Testing the
  // handle as a condition, as above, does not throw.
  EXPECT_THROW(static_cast<void>(empty->live), NullPointerException);
  EXPECT_THROW(*empty, NullPointerException);
}

// Four threads make 10000 rounds of two copies, so 80000 increments and as many decrements meet on
// one counter. A lost update would leave a count other than 1 or destroy the object early.
TEST(CountedPointer, CopiesOnManyThreadsKeepTheCountExact) {
  int live = 0;
  CountedPointer<Tracked> shared(new Tracked(&live));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&shared] {
      for (int i = 0; i < 10000; ++i) {
        CountedPointer<Tracked> copy(shared);
        CountedPointer<Tracked> another(copy);
      }
    });
  }
  // The threads hold shared by reference, so they must all end before the count is read and before
  // shared goes out of scope.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(shared.use_count(), 1);
  EXPECT_EQ(live, 1);
}

}  // namespace
}  // namespace Orvex
