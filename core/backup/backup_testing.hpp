// Small databases and an in-memory off-machine store for the backup tests (tests only).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/backup/backup_settings.hpp"
#include "core/db/files/create_database.hpp"
#include "core/db/files/file_ops.hpp"
#include "core/db/files/open_database.hpp"
#include "core/db/temp_folder_testing.hpp"

namespace velk::core::testing {

inline constexpr const char* customers_setup =
    "CREATE TABLE t_customers (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, "
    "\"_created_at\" TEXT, \"_created_by\" TEXT, \"_updated_at\" TEXT, \"_updated_by\" TEXT, "
    "name TEXT NOT NULL, visits INTEGER);"
    "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('t_customers', 'Customers');"
    "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
    " ('t_customers', 'name', 'Name', 'text', '{\"kind\":\"text\"}', 1),"
    " ('t_customers', 'visits', 'Visits', 'integer', '{\"kind\":\"integer\"}', 2);"
    "INSERT INTO t_customers (\"_id\", name, visits) VALUES (1, 'Ann', 3), (2, 'Bob', 5), (3, 'Cy', 1);";

// A database file with one table of three customers.
inline void make_shop(const std::filesystem::path& path) {
  auto db = create_database_file(path, "Shop");
  ASSERT_TRUE(db) << db.error().text();
  ASSERT_TRUE(db->connection.exec(customers_setup));
}

// Runs SQL on the file through a connection of its own, as the window's engine would.
inline void run_sql(const std::filesystem::path& path, const std::string& sql) {
  auto db =
      open_database_file(path, [](const Database&, std::string_view) -> velk::Expected<void, CoreError> { return {}; });
  ASSERT_TRUE(db) << db.error().text();
  ASSERT_TRUE(db->connection.exec(sql)) << sql;
}

inline void write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// A snapshot is read-only on the disk: a test that damages one, as someone who first made it
// writable could, makes it writable first.
inline void make_writable(const std::filesystem::path& file) {
  std::filesystem::permissions(file, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
}

// Objects kept in memory, with a log of the calls and failures to order.
class MemoryStore : public OffsiteStore {
 public:
  struct Object {
    std::string bytes;
    std::string database_id;
    std::uint64_t listed_size = 0;
    std::string computer;
  };
  mutable std::mutex lock;
  mutable std::map<std::string, Object> objects;
  mutable std::vector<std::string> calls;
  bool fail_list = false;
  bool fail_upload = false;
  std::optional<std::uint64_t> shorten_to;  // the listing shows uploads this long

  std::string describe() const override { return "the bucket 'b' on memory"; }
  velk::Expected<void, std::string> upload(const std::string& key, const std::filesystem::path& file,
                                           const CopyTags& tags) const override {
    std::lock_guard held(lock);
    calls.push_back("upload " + key);
    if (fail_upload) return std::unexpected(std::string("no route to host"));
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::uint64_t size = shorten_to.value_or(bytes.size());
    objects[key] = Object{std::move(bytes), tags.database_id.value_or(""), size, tags.computer.value_or("")};
    return {};
  }
  velk::Expected<void, std::string> download(const std::string& key,
                                             const std::filesystem::path& destination) const override {
    std::lock_guard held(lock);
    calls.push_back("download " + key);
    auto found = objects.find(key);
    if (found == objects.end()) return std::unexpected(std::string("NoSuchKey"));
    // As a real store places it: read-only, over any copy fetched before.
    std::error_code ignored;
    std::filesystem::remove(destination, ignored);
    write_file(destination, found->second.bytes);
    return db::make_read_only(destination);
  }
  velk::Expected<std::vector<StoredObject>, std::string> list(const std::string& prefix) const override {
    std::lock_guard held(lock);
    calls.push_back("list " + prefix);
    if (fail_list) return std::unexpected(std::string("AccessDenied"));
    std::vector<StoredObject> out;
    for (const auto& [key, object] : objects) {
      if (key.starts_with(prefix)) out.push_back({key, object.listed_size});
    }
    return out;
  }
  velk::Expected<void, std::string> remove(const std::string& key) const override {
    std::lock_guard held(lock);
    calls.push_back("delete " + key);
    objects.erase(key);
    return {};
  }
  velk::Expected<CopyTags, std::string> tags_of(const std::string& key) const override {
    std::lock_guard held(lock);
    auto found = objects.find(key);
    CopyTags tags;
    if (found == objects.end()) return tags;
    if (!found->second.database_id.empty()) tags.database_id = found->second.database_id;
    if (!found->second.computer.empty()) tags.computer = found->second.computer;
    return tags;
  }
  void put(const std::string& key, std::uint64_t size, std::string database_id = "") const {
    std::lock_guard held(lock);
    objects[key] = Object{std::string(size, 'x'), std::move(database_id), size, ""};
  }
};

}  // namespace velk::core::testing
