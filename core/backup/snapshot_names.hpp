// Small text routines of the backups: snapshot keys, a database's snapshots.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/backup/snapshot_entry.hpp"

namespace velk::core::backup {

// The snapshot's key in the off-machine store: the prefix without its trailing "/", "/", and
// the file name; the file name alone when the prefix is empty.
std::string object_key(std::string_view key_prefix, std::string_view file_name);

// The snapshots of the database named `stem` among the listed entries, the one taken first first
// (`taken_before`); equal stamps keep their listed order.
std::vector<StoredSnapshot> snapshots_of_stem(const std::vector<StoreEntry>& entries, std::string_view stem);

}  // namespace velk::core::backup
