// The remembered pairings over a credential store: loading once, saving whole after each change,
// and never writing over an entry that could not be read.
#include "app/sharing/remembered_pairings.hpp"

#include <algorithm>
#include <ctime>

#include "core/json/json.hpp"
#include "core/expected.hpp"

namespace velk::app {

velk::Expected<std::optional<std::string>, CredentialFault> MemoryCredentialStore::read() {
  if (unavailable) return std::unexpected(CredentialFault{CredentialFault::Kind::unavailable, *unavailable});
  return entry;
}

velk::Expected<void, std::string> MemoryCredentialStore::write(std::string_view text) {
  if (unavailable) return std::unexpected(*unavailable);
  if (write_fault) return std::unexpected(*write_fault);
  entry = std::string(text);
  ++writes;
  return {};
}

velk::Expected<void, std::string> MemoryCredentialStore::set_aside(std::string_view text) {
  if (unavailable) return std::unexpected(*unavailable);
  aside = std::string(text);
  return {};
}

RememberedPairings::RememberedPairings(std::shared_ptr<CredentialStore> store, PairingsNote journal)
    : store_(std::move(store)), journal_(std::move(journal)) {}

void RememberedPairings::load_locked() {
  if (loaded_) return;
  loaded_ = true;
  if (!store_) return;
  auto text = store_->read();
  if (!text) {
    // An unreadable entry is kept aside and the list starts afresh; a store that would not answer
    // is never written in this run, so a list it only hid is not replaced.
    if (text.error().kind == CredentialFault::Kind::unreadable) {
      if (journal_) journal_("the remembered pairings could not be read (" + text.error().text + "); starting afresh");
      writable_ = true;
    } else if (journal_) {
      journal_("the credential store is not available (" + text.error().text +
               "); pairings made now last until Velkora closes");
    }
    return;
  }
  writable_ = true;
  if (!*text) return;
  auto read = core::json::from_text<std::vector<net::StoredPairing>>(**text);
  if (read) {
    // Of equal fingerprints the first stays, so the list holds one entry per host.
    for (auto& p : *read) {
      if (std::none_of(list_.begin(), list_.end(), [&](const auto& q) { return q.fingerprint == p.fingerprint; }))
        list_.push_back(std::move(p));
    }
    return;
  }
  auto aside = store_->set_aside(**text);
  if (!aside) {
    // Without a copy elsewhere, writing would lose what is there: keep to this run.
    writable_ = false;
    if (journal_) journal_("the remembered pairings do not read and could not be set aside: " + aside.error());
    return;
  }
  if (journal_) journal_("the remembered pairings did not read (" + read.error().text() + "); they were set aside");
}

bool RememberedPairings::save_locked() {
  if (!store_ || !writable_) {
    if (journal_) journal_("the pairing is not kept in a credential store; it lasts until Velkora closes");
    return false;
  }
  auto written = store_->write(core::json::to_text(list_));
  if (!written) {
    if (journal_) journal_("the remembered pairings could not be saved: " + written.error());
    return false;
  }
  unkept_.clear();
  return true;
}

std::vector<net::StoredPairing> RememberedPairings::list() {
  std::lock_guard hold(lock_);
  load_locked();
  return list_;
}

std::optional<net::StoredPairing> RememberedPairings::find(std::string_view fingerprint) {
  std::lock_guard hold(lock_);
  load_locked();
  for (const auto& p : list_) {
    if (p.fingerprint == fingerprint) return p;
  }
  return std::nullopt;
}

bool RememberedPairings::remember(net::StoredPairing pairing) {
  std::lock_guard hold(lock_);
  load_locked();
  std::erase_if(list_, [&](const net::StoredPairing& p) { return p.fingerprint == pairing.fingerprint; });
  std::string fingerprint = pairing.fingerprint;
  list_.push_back(std::move(pairing));
  if (save_locked()) return true;
  unkept_.insert(std::move(fingerprint));
  return false;
}

bool RememberedPairings::kept(std::string_view fingerprint) {
  std::lock_guard hold(lock_);
  load_locked();
  return !unkept_.contains(fingerprint);
}

void RememberedPairings::note_connected(std::string_view fingerprint, const std::optional<std::string>& address,
                                        const std::optional<std::string>& database_id, std::string when) {
  std::lock_guard hold(lock_);
  load_locked();
  bool changed = false;
  for (auto& p : list_) {
    if (p.fingerprint != fingerprint) continue;
    if (address && !address->empty() && p.address != address) p.address = address, changed = true;
    if (database_id && p.database_id != database_id) p.database_id = database_id, changed = true;
    if (p.last_connected != when) p.last_connected = when, changed = true;
    break;
  }
  if (changed) velk::ignore(save_locked(), "a pairing forgotten on disk is asked for again at the next connection");
}

void RememberedPairings::note_database_name(std::string_view fingerprint, std::string_view name) {
  std::lock_guard hold(lock_);
  load_locked();
  bool changed = false;
  for (auto& p : list_) {
    if (p.fingerprint == fingerprint && p.database != name) p.database = std::string(name), changed = true;
  }
  if (changed) velk::ignore(save_locked(), "a pairing forgotten on disk is asked for again at the next connection");
}

std::string now_text() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return std::string(text, n);
}

}  // namespace velk::app
