// Held: the lock around the workspace and its broken mark.
#include "lib/commands/held.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>

namespace {

using commands::Held;

workspace::AppState one_bien() {
  workspace::AppState state;
  state.biens.resize(1);
  state.biens[0].nom = "Studio";
  return state;
}

void throw_while_holding(Held& held) {
  try {
    auto guard = held.lock();
    ASSERT_TRUE(guard.has_value());
    (*guard)->biens.clear();
    throw std::runtime_error("failure inside");
  } catch (const std::runtime_error&) {
  }
}

TEST(Held, AnExceptionThroughTheGuardBreaksTheLockForGood) {
  Held held(one_bien());
  throw_while_holding(held);
  // Asked twice: a failed lock() must release the mutex again.
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto guard = held.lock();
    ASSERT_FALSE(guard.has_value());
    EXPECT_EQ(guard.error(), "poisoned lock: another task failed inside");
  }
  // From another thread as well: the mark is on the Held, not the thread.
  std::string seen;
  std::thread([&] { seen = held.lock().error(); }).join();
  EXPECT_EQ(seen, "poisoned lock: another task failed inside");
}

TEST(Held, AnExceptionCaughtInsideOrThrownAfterReleaseLeavesItWhole) {
  Held held(one_bien());
  {
    auto guard = held.lock();
    ASSERT_TRUE(guard.has_value());
    try {
      throw std::runtime_error("handled inside");
    } catch (const std::runtime_error&) {
    }
  }
  try {
    {
      auto guard = held.lock();
      ASSERT_TRUE(guard.has_value());
    }
    throw std::runtime_error("after release");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(held.lock().has_value());
}

TEST(Held, AGuardDestroyedWhileAnOlderExceptionIsInFlightStillCountsOnlyItsOwn) {
  Held held(one_bien());
  struct LocksInDestructor {
    Held& held;
    bool ok = false;
    ~LocksInDestructor() {
      // Runs during unwinding, but the guard ends normally inside it.
      auto guard = held.lock();
      ok = guard.has_value();
    }
  };
  try {
    LocksInDestructor probe{held};
    throw std::runtime_error("outer");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(held.lock().has_value());
}

}  // namespace
