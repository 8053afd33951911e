// The pairings this computer remembers: one list for the whole program, kept whole in the
// system's credential store and loaded on first use.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.hpp"
#include "net/desk/stored_pairing.hpp"

namespace velk::app {

// Why the store could not be read: it is not there or would not answer (nothing may be written
// then, or a list that is only hidden would be replaced), or its entry does not read.
struct CredentialFault {
  enum class Kind { unavailable, unreadable };
  Kind kind = Kind::unavailable;
  std::string text;
};

// One secret text under one entry of the system's credential store.
class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  // None when there is no entry.
  virtual velk::Expected<std::optional<std::string>, CredentialFault> read() = 0;
  virtual velk::Expected<void, std::string> write(std::string_view text) = 0;
  // Keeps a text that did not read under an entry of its own, so the next write does not lose it.
  virtual velk::Expected<void, std::string> set_aside(std::string_view text) = 0;
};

// A credential store in memory, for tests: faults are set by hand.
class MemoryCredentialStore final : public CredentialStore {
 public:
  std::optional<std::string> entry;
  std::optional<std::string> aside;
  std::optional<std::string> unavailable;  // the text of the fault every call gives
  std::optional<std::string> write_fault;
  int writes = 0;

  velk::Expected<std::optional<std::string>, CredentialFault> read() override;
  velk::Expected<void, std::string> write(std::string_view text) override;
  velk::Expected<void, std::string> set_aside(std::string_view text) override;
};

using PairingsNote = std::function<void(std::string_view)>;

class RememberedPairings {
 public:
  // Without a store (no credential store on this computer), pairings last for the run only.
  explicit RememberedPairings(std::shared_ptr<CredentialStore> store = nullptr, PairingsNote journal = {});

  std::vector<net::StoredPairing> list();
  std::optional<net::StoredPairing> find(std::string_view fingerprint);
  // Takes out every entry with the pairing's fingerprint and appends it. False when the list could
  // not be saved: the pairing then lasts for this run only (and the journal says why).
  bool remember(net::StoredPairing pairing);
  // Whether the pairing of that fingerprint is in the credential store: false for one made in this
  // run while the store could not be written (none there, or refusing), which lasts until the
  // program closes. A later write of the whole list keeps it after all.
  bool kept(std::string_view fingerprint);
  // What a connection taught of the host: where it answered, its database's id, when. Saved only
  // when something changed.
  void note_connected(std::string_view fingerprint, const std::optional<std::string>& address,
                      const std::optional<std::string>& database_id, std::string when);
  void note_database_name(std::string_view fingerprint, std::string_view name);

 private:
  void load_locked();
  bool save_locked();

  std::shared_ptr<CredentialStore> store_;
  PairingsNote journal_;
  std::mutex lock_;
  bool loaded_ = false;
  bool writable_ = false;  // loaded from a store that answered
  std::vector<net::StoredPairing> list_;
  std::set<std::string, std::less<>> unkept_;  // fingerprints remembered since the store last took the list
};

// The local time as "%Y-%m-%d %H:%M:%S".
std::string now_text();

}  // namespace velk::app
