// One entry of an off-machine store's listing read as a snapshot of a database. The listing's
// record belongs to the backups, which have none in core yet (the app's backup records sit above
// core); it keeps the names they will use, so switching is a change of include.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/namespaces.hpp"

namespace velk::core::backup {

struct StoreEntry {
  std::string key;         // the object's key in the store
  std::uint64_t size = 0;  // what the listing says besides the key
  bool operator==(const StoreEntry&) const = default;
};

struct StoredSnapshot {
  std::string name;   // the entry's key
  std::string stamp;  // the name's stamp (`snapshot_stamp.hpp`)
  std::uint64_t size = 0;
  bool operator==(const StoredSnapshot&) const = default;
};

// The entry as a snapshot of the database whose names begin with `prefix` (its stem and "-"):
// the part after the last "/" is the prefix, a stamp (`is_snapshot_stamp`) and ".vlk"; otherwise nothing.
std::optional<StoredSnapshot> snapshot_from_entry(std::string_view prefix, const StoreEntry& entry);

}  // namespace velk::core::backup
