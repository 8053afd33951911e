// Small text routines of the backups: same-disk test, snapshot keys, a database's snapshots.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/backup/snapshot_entry.hpp"

namespace velk::core::backup {

// The path's first component, lower-cased: a drive, share or device prefix as written, "\" for
// the root, "." or "..", or the first name; nothing for the empty path. Two paths lie on the
// same disk when both give a text and the texts are equal.
std::optional<std::string> path_first_component(std::string_view path);

// The snapshot's key in the off-machine store: the prefix without its trailing "/", "/", and
// the file name; the file name alone when the prefix is empty.
std::string object_key(std::string_view key_prefix, std::string_view file_name);

// The snapshots of the database named `stem` among the listed entries, oldest stamp first.
std::vector<StoredSnapshot> snapshots_of_stem(const std::vector<StoreEntry>& entries, std::string_view stem);

}  // namespace velk::core::backup
