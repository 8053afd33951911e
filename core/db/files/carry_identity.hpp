// What makes a database itself, carried from the file a restore replaced into the restored
// file: its database id and each table's last record id.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/expected.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::db {

// The _sys_meta value of `key` in a file that is not open; none on any failure.
std::optional<std::string> read_file_meta_value(const std::filesystem::path& path, std::string_view key);

// The database id of a file that is not open; none on any failure.
std::optional<std::string> read_file_database_id(const std::filesystem::path& path);

// A carry that failed, and in which file. The source (the file a restore replaced) may fail to be
// read for good: it may be the damaged file the restore mends. The target failing to take what is
// carried (a full disk, a failing one, a busy file) passes, and the carry can be tried again.
struct CarryFailure {
  bool in_target = false;
  CoreError error;
  std::string text() const { return error.text(); }
};

// Makes the target carry the source's database id (and the time it was given), in one
// transaction. True when the target had an id of its own that was given no later than its
// backup was taken. A source without an id, or a target that already carries it, changes
// nothing. Failing to read the source or to write the target is reported.
velk::Expected<bool, CarryFailure> carry_identity_meta(const std::filesystem::path& source,
                                                       const std::filesystem::path& target);

// Raises each table's last_id in the target to at least the source's, in one transaction, so a
// record id handed out before the restore is never handed out again. A source that holds no
// last_id (missing, not a database, an older format) carries nothing; other failures are
// reported and leave the target as it was.
velk::Expected<void, CarryFailure> carry_last_ids(const std::filesystem::path& source,
                                                  const std::filesystem::path& target);

}  // namespace velk::core::db
