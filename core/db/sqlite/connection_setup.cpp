// Connection set-up: SQLite's guards, foreign keys, velk_text, velk_fold, velk_key(_text) and the journal.
#include "core/db/sqlite/connection_setup.hpp"

#include <sqlite3.h>

#include <cstring>

#include <fmt/format.h>

#include "core/db/sqlite/mapped_reads.hpp"
#include "core/db/sqlite/text_collation.hpp"
#include "core/value/text/number_text.hpp"
#include "core/value/text/utf8.hpp"
#include "core/expected.hpp"

namespace velk::core::db {
namespace {

velk::Expected<void, CoreError> db_config(const Connection& connection, int option, int value) {
  int applied = -1;
  const int rc = sqlite3_db_config(connection.handle(), option, value, &applied);
  if (rc != SQLITE_OK) return std::unexpected(CoreError(connection.error_of(rc)));
  return {};
}

int velk_text_compare(void*, int a_len, const void* a, int b_len, const void* b) {
  return compare_text(std::string_view(static_cast<const char*>(a), static_cast<std::size_t>(a_len)),
                      std::string_view(static_cast<const char*>(b), static_cast<std::size_t>(b_len)));
}

void velk_fold_function(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(context);
    return;
  }
  const std::string folded = fold_text(sql_value_text(argv[0]));
  sqlite3_result_text64(context, folded.data(), folded.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void velk_key_function(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(context);
    return;
  }
  std::vector<std::uint8_t> key;
  if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
    // The common case reads the argument in place, without a copy.
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const auto size = static_cast<std::size_t>(sqlite3_value_bytes(argv[0]));
    key = collation_key(std::string_view(text == nullptr ? "" : text, text == nullptr ? 0 : size));
  } else {
    key = collation_key(sql_value_text(argv[0]));
  }
  sqlite3_result_blob64(context, key.data(), key.size(), SQLITE_TRANSIENT);
}

// The text velk_key makes its key of, as text: compared under velk_text it orders as the keys do.
void velk_key_text_function(sqlite3_context* context, int, sqlite3_value** argv) {
  switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL: sqlite3_result_null(context); return;
    // velk_key reads a text's own bytes too; the collation reads them alike, invalid ones as U+FFFD.
    case SQLITE_TEXT: sqlite3_result_value(context, argv[0]); return;
    default: {
      const std::string text = sql_value_text(argv[0]);
      sqlite3_result_text64(context, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
  }
}

}  // namespace

std::string sql_value_text(sqlite3_value* value) {
  switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER: return std::to_string(sqlite3_value_int64(value));
    case SQLITE_FLOAT: return shortest_number_text(sqlite3_value_double(value));
    case SQLITE_NULL: return {};
    default: {
      // TEXT and BLOB: the bytes, read as UTF-8 leniently.
      const auto* bytes = static_cast<const char*>(sqlite3_value_blob(value));
      const auto size = static_cast<std::size_t>(sqlite3_value_bytes(value));
      return bytes == nullptr ? std::string() : lossy_utf8(std::string_view(bytes, size));
    }
  }
}

velk::Expected<void, CoreError> register_text_functions(const Connection& connection) {
  sqlite3* db = connection.handle();
  int rc = sqlite3_create_collation_v2(db, "velk_text", SQLITE_UTF8, nullptr, velk_text_compare, nullptr);
  if (rc != SQLITE_OK) return std::unexpected(CoreError(connection.error_of(rc)));
  // Deterministic but not innocuous: with trusted schema off they stay out of views,
  // triggers, CHECKs and indexes, so a fold or a key is never stored in the file.
  rc = sqlite3_create_function_v2(db, "velk_fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, velk_fold_function,
                                  nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return std::unexpected(CoreError(connection.error_of(rc)));
  rc = sqlite3_create_function_v2(db, "velk_key", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, velk_key_function,
                                  nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return std::unexpected(CoreError(connection.error_of(rc)));
  rc = sqlite3_create_function_v2(db, "velk_key_text", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                  velk_key_text_function, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return std::unexpected(CoreError(connection.error_of(rc)));
  return {};
}

velk::Expected<void, CoreError> set_up_connection(const Connection& connection) {
  for (const auto& [option, value] :
       {std::pair{SQLITE_DBCONFIG_DEFENSIVE, 1}, std::pair{SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0},
        std::pair{SQLITE_DBCONFIG_DQS_DML, 0}, std::pair{SQLITE_DBCONFIG_DQS_DDL, 0},
        std::pair{SQLITE_DBCONFIG_ENABLE_FKEY, 1}}) {
    if (auto done = db_config(connection, option, value); !done) return done;
  }
  if (auto done = connection.exec("PRAGMA foreign_keys = ON"); !done) {
    return std::unexpected(CoreError(done.error()));
  }
  return register_text_functions(connection);
}

velk::Expected<void, CoreError> set_connection_pragmas(const Connection& connection) {
  if (auto done = set_up_connection(connection); !done) return done;
  if (auto done = connection.exec(fmt::format(
          "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA journal_size_limit = {}", log_size_limit));
      !done) {
    return std::unexpected(CoreError(done.error()));
  }
  sqlite3_busy_timeout(connection.handle(), busy_timeout_ms);
  grow_file_before_checkpoints(connection);
  return {};
}

void grow_file_before_checkpoints(const Connection& connection) {
  auto page_size = connection.first_int64("PRAGMA page_size");
  if (!page_size || !*page_size || **page_size <= 0) return;
  int chunk = static_cast<int>(**page_size);
  velk::ignore(sqlite3_file_control(connection.handle(), "main", SQLITE_FCNTL_CHUNK_SIZE, &chunk),
               "without the chunk size the file grows a page at a time, as SQLite's own default");
}

void leave_checkpoints_to_the_engine(const Connection& connection) {
  velk::ignore(sqlite3_wal_autocheckpoint(connection.handle(), 0),
               "an option SQLite always takes on an open connection");
}

velk::Expected<void, CoreError> map_for_reading(const Connection& connection, std::int64_t bytes) {
  if (!guard_mapped_reads()) return {};
  if (auto done = connection.exec(fmt::format("PRAGMA mmap_size = {}", bytes)); !done) {
    return std::unexpected(CoreError(done.error()));
  }
  return {};
}

velk::Expected<void, CoreError> drop_mapping(const Connection& connection) {
  std::int64_t bytes = 0;
  if (auto mapped = connection.first_int64("PRAGMA mmap_size"); mapped && *mapped) bytes = **mapped;
  if (bytes <= 0) return {};
  // Mapping off unmaps the file; the limit put back maps nothing until the next reading.
  if (auto done = connection.exec("PRAGMA mmap_size = 0"); !done) return std::unexpected(CoreError(done.error()));
  unmap_kept_mappings();
  if (auto done = connection.exec(fmt::format("PRAGMA mmap_size = {}", bytes)); !done) {
    return std::unexpected(CoreError(done.error()));
  }
  return {};
}

}  // namespace velk::core::db
