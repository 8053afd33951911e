// The _sys_meta key/value store, the database id and the format number of an open file.
#include "core/db/system_tables/meta.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "core/db/random_bytes.hpp"
#include "core/json/json.hpp"
#include "core/expected.hpp"

namespace velk::core::db {

velk::Expected<std::optional<std::string>, CoreError> meta_value(const Connection& db, std::string_view key) {
  auto value = db.first_text("SELECT value FROM _sys_meta WHERE key = ?1", key);
  if (!value) return std::unexpected(CoreError(value.error()));
  return *value;
}

velk::Expected<void, CoreError> set_meta_value(const Connection& db, std::string_view key, std::string_view value) {
  auto done = db.run(
      "INSERT INTO _sys_meta (key, value) VALUES (?1, ?2) "
      "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
      key, value);
  if (!done) return std::unexpected(CoreError(done.error()));
  return {};
}

velk::Expected<std::string, CoreError> new_database_id() {
  std::array<unsigned char, 16> bytes{};
  if (auto filled = fill_random(bytes); !filled) return std::unexpected(filled.error());
  static constexpr char hex[] = "0123456789abcdef";
  std::string id;
  id.reserve(32);
  for (unsigned char b : bytes) {
    id += hex[b >> 4];
    id += hex[b & 0x0F];
  }
  return id;
}

void ensure_database_id(const Connection& db) {
  auto stored = meta_value(db, "database_id");
  if (stored && *stored) return;
  auto read_only = db.main_is_read_only();
  if (!read_only || *read_only) return;
  auto id = new_database_id();
  if (!id) return;
  auto inserted =
      db.run("INSERT INTO _sys_meta (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO NOTHING", "database_id", *id);
  // Another connection that stored an id meanwhile wins; only our own id gets a time.
  if (!inserted || db.changes() != 1) return;
  velk::ignore(db.run("INSERT INTO _sys_meta (key, value) VALUES (?1, datetime('now', 'localtime')) "
                      "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                      "database_id_given_at"),
               "the database's id is stored; the time it was first stored is for people to read");
}

velk::Expected<std::optional<std::string>, CoreError> read_database_id(const Connection& db) {
  return meta_value(db, "database_id");
}

velk::Expected<std::int32_t, CoreError> user_version(const Connection& db) {
  auto version = db.first_int64("PRAGMA user_version");
  if (!version) return std::unexpected(CoreError(version.error()));
  return static_cast<std::int32_t>(version->value_or(0));
}

namespace {

// The texts of a JSON array, or none when the text is not an array of texts only.
std::optional<std::vector<std::string>> text_array(std::string_view text) {
  auto parsed = json::content_from_text(text);
  const auto* items = parsed ? std::get_if<json::Content::Seq>(&parsed->node) : nullptr;
  if (items == nullptr) return std::nullopt;
  std::vector<std::string> names;
  for (const json::Content& item : *items) {
    const auto* name = std::get_if<std::string>(&item.node);
    if (name == nullptr) return std::nullopt;
    names.push_back(*name);
  }
  return names;
}

}  // namespace

velk::Expected<std::vector<std::string>, CoreError> read_retired_tables(const Connection& db) {
  auto stored = meta_value(db, "retired_tables");
  if (!stored) return std::unexpected(stored.error());
  std::vector<std::string> names;
  if (*stored) names = text_array(**stored).value_or(std::vector<std::string>());
  // Lists that stopped reading were set aside when a table was dropped; what of them still
  // reads as a list of idents stays retired.
  auto aside = meta_value(db, "retired_tables_unreadable");
  if (!aside) return std::unexpected(aside.error());
  if (*aside) {
    for (const std::string& text : text_array(**aside).value_or(std::vector<std::string>())) {
      auto parsed = json::content_from_text(text);
      const auto* items = parsed ? std::get_if<json::Content::Seq>(&parsed->node) : nullptr;
      if (items == nullptr) continue;
      for (const json::Content& item : *items) {
        const auto* name = std::get_if<std::string>(&item.node);
        if (name == nullptr) continue;
        if (std::find(names.begin(), names.end(), *name) == names.end()) names.push_back(*name);
      }
    }
  }
  return names;
}

}  // namespace velk::core::db
