/*
 * Checks the named single-instance lock: a second holder of a name is refused until the first
 * releases it or is destroyed, another name is independent, and acquiring again while holding
 * fails but keeps the hold.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/Random.h"
#include "platform/SingleInstance.h"

namespace kv {
namespace {

using platform::InstanceLock;

// A clock-seeded random suffix keeps runs on one machine from sharing a lock name.
std::string TestLockName() {
  SeedRandomFromClock();
  return "kvex client mutex unit " + std::to_string(RandomBetween(0, 1000000000));
}

TEST(InstanceLock, SecondHolderIsRefusedUntilTheFirstLetsGo) {
  const std::string name = TestLockName();
  InstanceLock first;
  ASSERT_EQ(first.Acquire(name), InstanceLock::Result::kAcquired);
  EXPECT_TRUE(first.Held());

  InstanceLock second;
  EXPECT_EQ(second.Acquire(name), InstanceLock::Result::kAlreadyRunning);
  EXPECT_FALSE(second.Held());
  // Another name is another guard.
  InstanceLock other;
  EXPECT_EQ(other.Acquire(name + " other"), InstanceLock::Result::kAcquired);

  first.Release();
  EXPECT_FALSE(first.Held());
  EXPECT_EQ(second.Acquire(name), InstanceLock::Result::kAcquired);
  // A held lock is not taken twice by its own holder.
  EXPECT_EQ(second.Acquire(name), InstanceLock::Result::kFailed);
  EXPECT_TRUE(second.Held());
}

TEST(InstanceLock, GoesWithItsOwner) {
  const std::string name = TestLockName();
  {
    InstanceLock scoped;
    ASSERT_EQ(scoped.Acquire(name), InstanceLock::Result::kAcquired);
  }
  InstanceLock next;
  EXPECT_EQ(next.Acquire(name), InstanceLock::Result::kAcquired);
}

}  // namespace
}  // namespace kv
