// What a sharing host keeps of its desks' recent requests, so that a desk whose link went silent can
// ask on a new link how a request stands: still running (the host is slow, not cut off: the desk
// goes on waiting instead of asking again), or answered, with the answer a change was given, which
// the cut lost on its way.
//
// Kept per signed-in person and device, by the link the host numbered at sign-in and the desk's own
// request number on it, for a while after the link has ended (the desk asks once it has signed in
// again). Bounded: a few requests per desk, a number of desks, an answer's size and the bytes of
// every kept answer together; what goes first is the oldest answered request of the desk heard from
// least lately. Held in memory only: a host started again knows nothing of its earlier run's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "core/protocol/engine_state.hpp"

namespace velk::net {

struct DeskRequestLimits {
  std::size_t per_desk = 16;
  std::size_t desks = 512;
  // A larger answer is kept as "answered" without its text.
  std::size_t answer_bytes = std::size_t{256} << 10;
  std::size_t kept_bytes = std::size_t{32} << 20;
};

class DeskRequests {
 public:
  // The person's account and the device's pairing.
  using Desk = std::pair<std::int64_t, std::int64_t>;

  // `first_link`: where the links' numbers start; each run of a host starts at a random one, so
  // that a link numbered by an earlier run is not taken for one of this run's.
  explicit DeskRequests(std::uint64_t first_link, DeskRequestLimits limits = {});

  // A number for a new signed-in link, never given before in this run.
  std::uint64_t new_link();
  void began(const Desk& desk, std::uint64_t link, std::uint64_t request);
  // `answer`: the reply's text, kept when given and within its size.
  void ended(const Desk& desk, std::uint64_t link, std::uint64_t request, std::optional<std::string> answer);
  core::protocol::RequestState state(const Desk& desk, std::uint64_t link, std::uint64_t request) const;

  // What is held: for tests of the bounds.
  std::size_t desks_kept() const;
  std::size_t bytes_kept() const;

 private:
  struct Entry {
    std::uint64_t link = 0;
    std::uint64_t request = 0;
    bool ended = false;
    std::optional<std::string> answer;
  };
  struct Kept {
    std::deque<Entry> entries;
    std::uint64_t heard = 0;  // when the desk was last heard from, in calls
  };

  Entry* find(Kept& kept, std::uint64_t link, std::uint64_t request);
  // Drops what is past the bounds, never the request (`link`, `request`) of the desk `keep` just heard of.
  void within_bounds(const Desk& keep, std::uint64_t link, std::uint64_t request);

  DeskRequestLimits limits_;
  mutable std::mutex lock_;
  std::uint64_t next_link_;
  std::uint64_t calls_ = 0;
  std::size_t bytes_ = 0;
  std::map<Desk, Kept> desks_;
};

// Where a host's links start: random, below 2^52 so that the number is exact wherever it is read.
std::uint64_t random_first_link();

}  // namespace velk::net
