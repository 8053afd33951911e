// Keeping the design of commits of row edits across the engine's own commits of row edits.
#include "core/engine/state/write_shapes.hpp"

#include <sqlite3.h>

#include <utility>

namespace velk::core::engine {
namespace {

std::optional<unsigned> data_version(const Connection& db) {
  unsigned int version = 0;
  if (sqlite3_file_control(db.handle(), "main", SQLITE_FCNTL_DATA_VERSION, &version) != SQLITE_OK) return std::nullopt;
  return version;
}

}  // namespace

void WriteShapes::begin_command(bool own) {
  armed_ = own;
  used_at_.reset();
}

velk::Expected<const data::WriteShape*, CoreError> WriteShapes::shape(const Connection& db, std::string_view table,
                                                                      KeptStatements* kept) {
  const std::optional<unsigned> now = armed_ && db.in_transaction() ? data_version(db) : std::nullopt;
  if (!now || (used_at_ && *used_at_ != *now)) {
    forget();
    armed_ = false;
    return nullptr;
  }
  used_at_ = now;
  if (kept_at_ != now) {
    forget();
    kept_at_ = now;
  }
  if (auto found = shapes_.find(table); found != shapes_.end()) return &found->second;
  auto read = data::read_write_shape(db, table, kept);
  if (!read) return std::unexpected(std::move(read.error()));
  ++reads_;
  if (shapes_.size() >= most_tables) shapes_.clear();
  return &shapes_.emplace(std::string(table), std::move(*read)).first->second;
}

void WriteShapes::end_command(const Connection& db, bool committed) {
  const bool was_armed = std::exchange(armed_, false);
  const std::optional<unsigned> used = std::exchange(used_at_, std::nullopt);
  // Inside a run the shapes hold at the run's version until its commit (end_run).
  if (!was_armed || !used || run_) return;
  const std::optional<unsigned> now = db.in_transaction() ? std::nullopt : data_version(db);
  // The commit held the file's write lock from its first reading to its end, so nothing but its
  // own commit came between: one step when it committed, none when it was refused and rolled
  // back. A refusal that finds the version moved anyway cannot tell what moved it.
  if (now && *now == *used + (committed ? 1u : 0u)) {
    kept_at_ = now;
  } else {
    forget();
  }
}

void WriteShapes::end_run(const Connection& db, bool committed) {
  run_ = false;
  armed_ = false;
  used_at_.reset();
  const std::optional<unsigned> now = db.in_transaction() ? std::nullopt : data_version(db);
  if (now && kept_at_ && *now == *kept_at_ + (committed ? 1u : 0u)) {
    kept_at_ = now;
  } else {
    forget();
  }
}

void WriteShapes::forget() {
  shapes_.clear();
  kept_at_.reset();
}

}  // namespace velk::core::engine
