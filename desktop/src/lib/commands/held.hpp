// Held: the one workspace of the process behind one lock, with a broken mark.
#pragma once

#include <exception>
#include <expected>
#include <mutex>
#include <string>
#include <utility>

#include "lib/workspace/records.hpp"

namespace commands {

inline constexpr const char* poisoned_lock_text = "poisoned lock: another task failed inside";

class Held {
 public:
  explicit Held(workspace::AppState state) : state_(std::move(state)) {}
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

  // The workspace while the guard lives. A guard destroyed by an exception
  // unwinding through it marks the lock broken for good.
  class Guard {
   public:
    Guard(Guard&& other) noexcept
        : held_(std::exchange(other.held_, nullptr)),
          lock_(std::move(other.lock_)),
          uncaught_(other.uncaught_) {}
    Guard& operator=(Guard&&) = delete;
    ~Guard() {
      if (held_ && std::uncaught_exceptions() > uncaught_)
        held_->broken_ = true;
    }
    workspace::AppState& operator*() const { return held_->state_; }
    workspace::AppState* operator->() const { return &held_->state_; }

   private:
    friend class Held;
    Guard(Held& held, std::unique_lock<std::mutex> lock)
        : held_(&held), lock_(std::move(lock)), uncaught_(std::uncaught_exceptions()) {}
    Held* held_;
    std::unique_lock<std::mutex> lock_;
    int uncaught_;
  };

  // Fails with poisoned_lock_text, the lock released again, once broken.
  [[nodiscard]] std::expected<Guard, std::string> lock() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (broken_)
      return std::unexpected(std::string(poisoned_lock_text));
    return Guard(*this, std::move(lock));
  }

 private:
  std::mutex mutex_;
  bool broken_ = false;
  workspace::AppState state_;
};

}  // namespace commands
