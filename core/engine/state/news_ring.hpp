// The engine's latest notices, oldest first, in slots allocated once and used in turn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "core/namespaces.hpp"
#include "core/protocol/notice.hpp"

namespace velk::core::engine {

// Who took a lock a notice tells of, as a lock records its holder.
struct NoticeHolder {
  std::int64_t user_id = 0;
  bool full_rights = false;
};

struct NewsEntry {
  std::uint64_t seq = 0;
  Notice notice;
  // A deletion's only: the record filters of the roles that narrow its table whose view held the
  // record when it went.
  std::vector<std::string> seen_through{};
  // A lock's only: its holder, so that each caller's news says whether the lock is theirs.
  std::optional<NoticeHolder> held_by{};
  // An update's only: the fields it wrote, by which a caller whose role hides every one of them is
  // not told of it.
  std::vector<std::string> written{};
};

// At most `capacity` notices: the newest pushes the oldest out. The slots are allocated at the
// first notice and taken in turn after that. A deque allocated a block every few notices on the
// thread that published them, a desk's connection, and the blocks still held, each from another
// moment, kept as many pages of the connections' malloc arenas from going back to the system
// once the desks had gone.
class NewsRing {
 public:
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = NewsEntry;
    using difference_type = std::ptrdiff_t;
    using pointer = const NewsEntry*;
    using reference = const NewsEntry&;

    const_iterator() = default;
    const_iterator(const NewsRing* ring, std::size_t at) : ring_(ring), at_(at) {}
    reference operator*() const { return (*ring_)[at_]; }
    pointer operator->() const { return &(*ring_)[at_]; }
    const_iterator& operator++() {
      ++at_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator was = *this;
      ++at_;
      return was;
    }
    bool operator==(const const_iterator& other) const { return at_ == other.at_; }

   private:
    const NewsRing* ring_ = nullptr;
    std::size_t at_ = 0;
  };

  explicit NewsRing(std::size_t capacity) : capacity_(capacity) {}

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // The `i`th oldest notice kept.
  const NewsEntry& operator[](std::size_t i) const { return slots_[(first_ + i) % capacity_]; }
  const NewsEntry& front() const { return (*this)[0]; }
  const NewsEntry& back() const { return (*this)[size_ - 1]; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size_}; }

  void push_back(NewsEntry entry) {
    if (capacity_ == 0) return;
    if (slots_.capacity() < capacity_) slots_.reserve(capacity_);
    if (size_ == capacity_) {
      slots_[first_] = std::move(entry);
      first_ = (first_ + 1) % capacity_;
      return;
    }
    const std::size_t at = (first_ + size_) % capacity_;
    if (at == slots_.size()) {
      slots_.push_back(std::move(entry));
    } else {
      slots_[at] = std::move(entry);
    }
    ++size_;
  }

  // Withdraws the newest notice (its command failed), letting go of what it held.
  void pop_back() {
    slots_[(first_ + size_ - 1) % capacity_] = NewsEntry{};
    --size_;
  }

 private:
  std::size_t capacity_;
  std::vector<NewsEntry> slots_;  // grows to capacity_ once, then each slot is taken in turn
  std::size_t first_ = 0;         // the slot of the oldest notice
  std::size_t size_ = 0;
};

}  // namespace velk::core::engine
