// The host's account of its desks' recent requests, within its bounds.
#include "net/host/desk_requests.hpp"

#include <algorithm>
#include <random>

namespace velk::net {

std::uint64_t random_first_link() {
  std::random_device device;
  const std::uint64_t drawn = (std::uint64_t{device()} << 32) ^ device();
  // Room above for the run's own links; never 0, which a desk reads as none.
  return (drawn & ((std::uint64_t{1} << 51) - 1)) + 1;
}

DeskRequests::DeskRequests(std::uint64_t first_link, DeskRequestLimits limits)
    : limits_(limits), next_link_(first_link == 0 ? 1 : first_link) {}

std::uint64_t DeskRequests::new_link() {
  std::scoped_lock hold(lock_);
  return next_link_++;
}

DeskRequests::Entry* DeskRequests::find(Kept& kept, std::uint64_t link, std::uint64_t request) {
  for (auto& entry : kept.entries) {
    if (entry.link == link && entry.request == request) return &entry;
  }
  return nullptr;
}

void DeskRequests::began(const Desk& desk, std::uint64_t link, std::uint64_t request) {
  std::scoped_lock hold(lock_);
  Kept& kept = desks_[desk];
  kept.heard = ++calls_;
  if (Entry* same = find(kept, link, request)) {
    // A number used twice on one link: the later request is the one asked about.
    if (same->answer) bytes_ -= same->answer->size();
    *same = Entry{link, request, false, std::nullopt};
  } else {
    kept.entries.push_back(Entry{link, request, false, std::nullopt});
  }
  within_bounds(desk, link, request);
}

void DeskRequests::ended(const Desk& desk, std::uint64_t link, std::uint64_t request,
                         std::optional<std::string> answer) {
  std::scoped_lock hold(lock_);
  const auto at = desks_.find(desk);
  if (at == desks_.end()) return;
  Entry* entry = find(at->second, link, request);
  if (entry == nullptr) return;
  at->second.heard = ++calls_;
  entry->ended = true;
  if (answer && answer->size() <= limits_.answer_bytes) {
    bytes_ += answer->size();
    entry->answer = std::move(answer);
  }
  within_bounds(desk, link, request);
}

core::protocol::RequestState DeskRequests::state(const Desk& desk, std::uint64_t link, std::uint64_t request) const {
  std::scoped_lock hold(lock_);
  const auto at = desks_.find(desk);
  if (at == desks_.end()) return {};
  for (const auto& entry : at->second.entries) {
    if (entry.link != link || entry.request != request) continue;
    if (!entry.ended) return {core::protocol::RequestProgress::running, std::nullopt};
    return {core::protocol::RequestProgress::ended, entry.answer};
  }
  return {};
}

void DeskRequests::within_bounds(const Desk& keep, std::uint64_t link, std::uint64_t request) {
  // A desk's oldest answered requests go first, never the one just heard of, which is the one the
  // desk will ask about; a running one is dropped only past twice the bound.
  auto drop_oldest = [&](Kept& kept, bool running_too) {
    auto oldest = std::ranges::find_if(kept.entries, [&](const Entry& e) {
      return (e.ended || running_too) && (e.link != link || e.request != request);
    });
    if (oldest == kept.entries.end()) return false;
    if (oldest->answer) bytes_ -= oldest->answer->size();
    kept.entries.erase(oldest);
    return true;
  };
  Kept& own = desks_.at(keep);
  while (own.entries.size() > limits_.per_desk && drop_oldest(own, own.entries.size() > 2 * limits_.per_desk)) {
  }
  // Desks heard from least lately go first, never the one just heard.
  auto least_lately = [&]() {
    auto found = desks_.end();
    for (auto it = desks_.begin(); it != desks_.end(); ++it) {
      if (it->first == keep) continue;
      if (found == desks_.end() || it->second.heard < found->second.heard) found = it;
    }
    return found;
  };
  while (desks_.size() > std::max<std::size_t>(limits_.desks, 1)) {
    const auto gone = least_lately();
    if (gone == desks_.end()) break;
    for (const auto& entry : gone->second.entries) {
      if (entry.answer) bytes_ -= entry.answer->size();
    }
    desks_.erase(gone);
  }
  // Over the bytes, answers are let go (the request still reads as answered): the oldest of the
  // desk heard from least lately first, this desk's last.
  while (bytes_ > limits_.kept_bytes) {
    Entry* oldest = nullptr;
    std::uint64_t oldest_heard = 0;
    for (auto& [desk, kept] : desks_) {
      const std::uint64_t heard = desk == keep ? calls_ + 1 : kept.heard;
      if (oldest != nullptr && heard >= oldest_heard) continue;
      const auto with = std::ranges::find_if(kept.entries, [](const Entry& e) { return e.answer.has_value(); });
      if (with == kept.entries.end()) continue;
      oldest = &*with;
      oldest_heard = heard;
    }
    if (oldest == nullptr) break;
    bytes_ -= oldest->answer->size();
    oldest->answer.reset();
  }
}

std::size_t DeskRequests::desks_kept() const {
  std::scoped_lock hold(lock_);
  return desks_.size();
}

std::size_t DeskRequests::bytes_kept() const {
  std::scoped_lock hold(lock_);
  return bytes_;
}

}  // namespace velk::net
