// The memo of counts and sort-column facts, checked against the file's change markers first.
#include "core/data/read_memo.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace velk::core {
namespace {

std::optional<DatabaseMark> read_mark(const Connection& db) {
  auto stmt = db.prepare("SELECT * FROM pragma_data_version, pragma_schema_version");
  if (!stmt) return std::nullopt;
  auto row = stmt->step();
  if (!row || !*row || stmt->column_type(0) != ColumnType::integer || stmt->column_type(1) != ColumnType::integer) {
    return std::nullopt;
  }
  return DatabaseMark{stmt->column_int64(0), stmt->column_int64(1), sqlite3_total_changes64(db.handle())};
}

}  // namespace

bool answers_steadily(std::string_view sql) {
  std::string lower(sql);
  std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // Names of the clock and chance functions, the clock keywords and the prefix of reading views.
  static constexpr std::array<std::string_view, 13> unsteady{
      "date", "time", "julianday", "unixepoch", "strftime", "random", "current_", "now",
      "changes", "last_insert_rowid", "_view_", "sqlite_", "pragma"};
  return std::ranges::none_of(unsteady, [&](std::string_view word) { return lower.find(word) != std::string::npos; });
}

bool ReadMemo::refresh(const Connection& db) {
  if (db.in_transaction()) return false;
  auto mark = read_mark(db);
  if (!mark) {
    mark_.reset();
    forget();
    return false;
  }
  if (mark_ != mark) {
    forget();
    mark_ = mark;
  }
  return true;
}

std::optional<std::uint64_t> ReadMemo::count(std::string_view sql, const std::vector<SqlValue>& params) const {
  for (const KeptCount& kept : counts_) {
    if (kept.sql == sql && kept.params == params) return kept.count;
  }
  return std::nullopt;
}

void ReadMemo::keep_count(std::string sql, std::vector<SqlValue> params, std::uint64_t count) {
  if (counts_.size() >= most_counts) counts_.erase(counts_.begin());
  counts_.push_back(KeptCount{std::move(sql), std::move(params), count});
}

std::optional<bool> ReadMemo::fact(std::string_view key) const {
  auto it = facts_.find(key);
  if (it == facts_.end()) return std::nullopt;
  return it->second;
}

const TableShape* ReadMemo::shape(std::string_view table) const {
  auto it = shapes_.find(table);
  return it == shapes_.end() ? nullptr : &it->second;
}

void ReadMemo::keep_shape(std::string table, TableShape shape) {
  shapes_.insert_or_assign(std::move(table), std::move(shape));
}

void ReadMemo::forget() {
  counts_.clear();
  facts_.clear();
  shapes_.clear();
}

void ReadMemo::keep_fact(std::string key, bool value) { facts_.insert_or_assign(std::move(key), value); }

}  // namespace velk::core
