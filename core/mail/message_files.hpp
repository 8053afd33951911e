// Kept originals of filed messages: file rows per message record, bytes stored once per table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/mail/records/message_reading_records.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::mail {

// Makes the two tables and their index when they are not there.
velk::Expected<void, CoreError> create_message_file_tables(const Connection& db);

// The bytes under their digest unless the table holds them already, then the record's file row.
velk::Expected<void, CoreError> store_message_file(const Connection& db, std::string_view table, std::int64_t row_id,
                                                   std::string_view name, const ByteList& bytes,
                                                   std::string_view sha256);

velk::Expected<void, CoreError> delete_kept_originals(const Connection& db, std::string_view table);

// File rows of tables that are no longer message tables go; with a table, also its rows whose
// record is gone and not among `spare`; then bytes no file row uses. Answers the file rows removed.
velk::Expected<std::int64_t, CoreError> tidy_message_files(const Connection& db, std::optional<std::string_view> table,
                                                           const std::vector<std::int64_t>& spare);

// The number of distinct files kept for the table and their size; none when nothing is kept. With
// a row filter (the caller's sight, the engine's own SQL), only the files of the records it keeps.
velk::Expected<std::optional<KeptOriginals>, CoreError> kept_originals_of(
    const Connection& db, std::string_view table, const std::optional<std::string>& row_filter = std::nullopt);

// The stored name and bytes of one record's original; none without a file row or its bytes.
velk::Expected<std::optional<std::pair<std::string, ByteList>>, CoreError> read_kept_original(const Connection& db,
                                                                                              std::string_view table,
                                                                                              std::int64_t row_id);

}  // namespace velk::core::mail
