// Boxed<T>: an optional value held on the heap, copied deeply, for records that nest themselves.
#pragma once

#include <memory>
#include <utility>

#include "core/namespaces.hpp"

namespace velk::core::macro {

template <class T>
class Boxed;

// The box of its own kind that a T holds, if any. A specialisation lets a long chain of boxes be
// freed one link at a time instead of one call per level, so a value nested deeply cannot exhaust
// the stack as it goes.
template <class T>
struct BoxedChain {
  static Boxed<T>* next(T&) { return nullptr; }
};

// Behaves like std::optional<T> but works with an incomplete T (a step inside a step).
template <class T>
class Boxed {
 public:
  Boxed() noexcept {}  // not defaulted: clang would build the destructor while T is incomplete
  Boxed(T value) : held_(std::make_unique<T>(std::move(value))) {}  // NOLINT: converting on purpose
  Boxed(const Boxed& other) : held_(other.held_ ? std::make_unique<T>(*other.held_) : nullptr) {}
  Boxed(Boxed&&) noexcept = default;
  Boxed& operator=(const Boxed& other) {
    if (this != &other) held_ = other.held_ ? std::make_unique<T>(*other.held_) : nullptr;
    return *this;
  }
  Boxed& operator=(Boxed&&) noexcept = default;
  ~Boxed() {
    while (held_) {
      std::unique_ptr<T> link = std::move(held_);
      if (Boxed* inner = BoxedChain<T>::next(*link)) held_ = std::move(inner->held_);
    }
  }

  bool has_value() const { return held_ != nullptr; }
  explicit operator bool() const { return has_value(); }
  const T& operator*() const { return *held_; }
  T& operator*() { return *held_; }
  const T* operator->() const { return held_.get(); }
  T* operator->() { return held_.get(); }
  void reset() { held_.reset(); }

  friend bool operator==(const Boxed& a, const Boxed& b) {
    if (!a.held_ || !b.held_) return !a.held_ && !b.held_;
    return *a.held_ == *b.held_;
  }

 private:
  std::unique_ptr<T> held_;
};

}  // namespace velk::core::macro
