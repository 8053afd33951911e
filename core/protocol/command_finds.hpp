// finds_of_command: the finds a request carries, for the checks that look at every find it brings.
#pragma once

#include <array>
#include <cstddef>

#include "core/find/find.hpp"
#include "core/protocol/command.hpp"

namespace velk::core::protocol {

// At most two finds, borrowed from the command they came from; iterating yields each find.
class CommandFinds {
 public:
  class Iterator {
   public:
    explicit Iterator(const Find* const* at) : at_(at) {}
    const Find& operator*() const { return **at_; }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    bool operator==(const Iterator&) const = default;

   private:
    const Find* const* at_;
  };

  // An absent find is skipped, so the sequence holds only the finds that are there.
  void add(const Find* find) {
    if (find != nullptr && count_ < finds_.size()) finds_[count_++] = find;
  }

  Iterator begin() const { return Iterator(finds_.data()); }
  Iterator end() const { return Iterator(finds_.data() + count_); }
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  const Find& operator[](std::size_t i) const { return *finds_[i]; }

 private:
  std::array<const Find*, 2> finds_{};
  std::size_t count_ = 0;
};

// The finds of the reading, export and fill requests, of save_find, of the query requests and of
// the report requests (their `found` set first, then the report's own find when its records are
// the "only" form); every other kind carries none. The command must outlive the result.
CommandFinds finds_of_command(const Command& command);

}  // namespace velk::core::protocol
