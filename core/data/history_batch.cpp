// The change-history writer every record-changing request shares.
#include "core/data/history_batch.hpp"

#include <fmt/format.h>

namespace velk::core::data {
namespace {

constexpr std::string_view insert_head =
    "INSERT INTO _sys_history (table_ident, row_id, field_ident, at, \"by\", by_user_id, old, new, kind) VALUES ";

std::string_view kind_text(ChangeKind kind) {
  switch (kind) {
    case ChangeKind::added: return "added";
    case ChangeKind::changed: return "changed";
    case ChangeKind::deleted: return "deleted";
    case ChangeKind::restored: return "restored";
  }
  return "changed";
}

}  // namespace

velk::Expected<HistoryBatch, CoreError> HistoryBatch::start(const Connection& db, std::string_view table,
                                                            const Caller& caller) {
  auto at = db.first_text("SELECT datetime('now')");
  if (!at) return std::unexpected(CoreError(at.error()));
  auto one = db.prepare(std::string(insert_head) + "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
  if (!one) return std::unexpected(CoreError(one.error()));
  return HistoryBatch(db, std::string(table), at->value_or(""), caller, std::move(*one));
}

velk::Expected<void, CoreError> HistoryBatch::note_change(std::int64_t row_id, std::optional<std::string> field,
                                                          const std::optional<Value>& old_value,
                                                          const std::optional<Value>& new_value, ChangeKind kind) {
  pending_.push_back(
      Pending{std::move(field), history_value_text(old_value), history_value_text(new_value), kind, row_id});
  if (pending_.size() == rows_per_statement) return write_hundred();
  return {};
}

velk::Expected<void, CoreError> HistoryBatch::note_record(std::int64_t row_id,
                                                          const std::vector<std::pair<std::string, Value>>& fields,
                                                          ChangeKind kind) {
  bool any = false;
  for (const auto& [field, value] : fields) {
    if (value.is_null()) continue;
    any = true;
    auto noted = kind == ChangeKind::deleted ? note_change(row_id, field, value, std::nullopt, kind)
                                             : note_change(row_id, field, std::nullopt, value, kind);
    if (!noted) return noted;
  }
  if (!any) return note_change(row_id, std::nullopt, std::nullopt, std::nullopt, kind);
  return {};
}

// The texts are read where they lie rather than copied: the batch's own stay for its life, and the
// pending rows' until the statement has run and been reset.
void HistoryBatch::bind_row(Statement& stmt, int first, const Pending& p) const {
  stmt.bind_in_place(first, table_);
  stmt.bind(first + 1, p.row_id);
  if (p.field) {
    stmt.bind_in_place(first + 2, *p.field);
  } else {
    stmt.bind(first + 2, nullptr);
  }
  stmt.bind_in_place(first + 3, at_);
  stmt.bind_in_place(first + 4, by_);
  stmt.bind(first + 5, by_user_id_);
  if (p.old_text) stmt.bind_in_place(first + 6, *p.old_text);
  if (p.new_text) stmt.bind_in_place(first + 7, *p.new_text);
  stmt.bind_in_place(first + 8, kind_text(p.kind));
}

velk::Expected<void, CoreError> HistoryBatch::write_hundred() {
  if (!hundred_) {
    std::string sql(insert_head);
    for (std::size_t g = 0; g < rows_per_statement; ++g) {
      if (g > 0) sql += ", ";
      sql += '(';
      for (std::size_t c = 1; c <= 9; ++c) sql += fmt::format("{}?{}", c == 1 ? "" : ", ", g * 9 + c);
      sql += ')';
    }
    auto stmt = db_->prepare(sql);
    if (!stmt) return std::unexpected(CoreError(stmt.error()));
    hundred_.emplace(std::move(*stmt));
  }
  hundred_->reset();
  for (std::size_t i = 0; i < pending_.size(); ++i) bind_row(*hundred_, static_cast<int>(i * 9 + 1), pending_[i]);
  auto done = hundred_->run();
  hundred_->reset();
  if (!done) return std::unexpected(CoreError(done.error()));
  pending_.clear();
  return {};
}

velk::Expected<void, CoreError> HistoryBatch::finish() {
  if (pending_.size() == rows_per_statement) return write_hundred();
  for (const Pending& p : pending_) {
    one_.reset();
    bind_row(one_, 1, p);
    auto done = one_.run();
    one_.reset();
    if (!done) {
      pending_.clear();
      return std::unexpected(CoreError(done.error()));
    }
  }
  pending_.clear();
  return {};
}

}  // namespace velk::core::data
