// The change-history writer every record-changing request shares.
#include "core/data/history/history_batch.hpp"

#include <string>

#include <fmt/format.h>

namespace velk::core::data {
namespace {

// A failed row fails its statement without undoing the rows before it in that statement: every
// batch runs inside its request's transaction or savepoint, which the failure rolls back whole. So
// a hundred-row statement needs no journal of its own, which writing one would cost a page or more
// per statement.
constexpr std::string_view insert_head =
    "INSERT OR FAIL INTO _sys_history (table_ident, row_id, field_ident, at, \"by\", by_user_id, old, new, kind) VALUES ";

std::string_view kind_text(ChangeKind kind) {
  switch (kind) {
    case ChangeKind::added: return "added";
    case ChangeKind::changed: return "changed";
    case ChangeKind::deleted: return "deleted";
    case ChangeKind::restored: return "restored";
  }
  return "changed";
}

// The table, time and author are ?1 to ?4 of every statement; each row's own five values follow.
constexpr int history_shared_values = 4;
constexpr int history_row_values = 5;

std::string history_row_marks(std::size_t row) {
  const std::size_t first = history_shared_values + row * history_row_values;
  return fmt::format("(?1, ?{}, ?{}, ?2, ?3, ?4, ?{}, ?{}, ?{})", first + 1, first + 2, first + 3, first + 4,
                     first + 5);
}

const std::string& one_row_insert() {
  static const std::string sql = std::string(insert_head) + history_row_marks(0);
  return sql;
}

const std::string& hundred_row_insert() {
  static const std::string sql = [] {
    std::string text(insert_head);
    for (std::size_t g = 0; g < HistoryBatch::rows_per_statement; ++g) {
      if (g > 0) text += ", ";
      text += history_row_marks(g);
    }
    return text;
  }();
  return sql;
}

}  // namespace

velk::Expected<HistoryBatch, CoreError> HistoryBatch::start(const Connection& db, std::string_view table,
                                                            const Caller& caller, KeptStatements* kept) {
  auto at = first_text_kept(db, kept, "SELECT datetime('now')");
  if (!at) return std::unexpected(CoreError(at.error()));
  auto one = prepare_kept(db, one_row_insert(), kept);
  if (!one) return std::unexpected(CoreError(one.error()));
  return HistoryBatch(db, std::string(table), at->value_or(""), caller, std::move(*one), kept);
}

velk::Expected<void, CoreError> HistoryBatch::note(std::int64_t row_id, const std::string* field,
                                                   const Value* old_value, const Value* new_value, ChangeKind kind) {
  // The slots are made as rows come, so a one-record commit makes one or two, not a hundred.
  if (count_ == pending_.size()) pending_.emplace_back();
  Pending& p = pending_[count_];
  p.has_field = field != nullptr;
  if (field) {
    p.field.assign(*field);
  } else {
    p.field.clear();
  }
  p.has_old = report::history_value_text_into(old_value, p.old_text);
  p.has_new = report::history_value_text_into(new_value, p.new_text);
  p.kind = kind;
  p.row_id = row_id;
  if (++count_ == rows_per_statement) return write_hundred();
  return {};
}

velk::Expected<void, CoreError> HistoryBatch::note_change(std::int64_t row_id, std::optional<std::string> field,
                                                          const std::optional<Value>& old_value,
                                                          const std::optional<Value>& new_value, ChangeKind kind) {
  return note(row_id, field ? &*field : nullptr, old_value ? &*old_value : nullptr, new_value ? &*new_value : nullptr,
              kind);
}

velk::Expected<void, CoreError> HistoryBatch::note_record(std::int64_t row_id,
                                                          const std::vector<std::pair<std::string, Value>>& fields,
                                                          ChangeKind kind) {
  bool any = false;
  for (const auto& [field, value] : fields) {
    if (value.is_null()) continue;
    any = true;
    auto noted = kind == ChangeKind::deleted ? note(row_id, &field, &value, nullptr, kind)
                                             : note(row_id, &field, nullptr, &value, kind);
    if (!noted) return noted;
  }
  if (!any) return note(row_id, nullptr, nullptr, nullptr, kind);
  return {};
}

// The texts are read where they lie rather than copied: the batch's own stay for its life, and the
// pending rows' until the statement has run and been reset.
void HistoryBatch::bind_shared(Statement& stmt) const {
  stmt.bind_in_place(1, table_);
  stmt.bind_in_place(2, at_);
  stmt.bind_in_place(3, by_);
  stmt.bind(4, by_user_id_);
}

void HistoryBatch::bind_row(Statement& stmt, int first, const Pending& p) const {
  stmt.bind(first, p.row_id);
  if (p.has_field) {
    stmt.bind_in_place(first + 1, p.field);
  } else {
    stmt.bind(first + 1, nullptr);
  }
  if (p.has_old) stmt.bind_in_place(first + 2, p.old_text);
  if (p.has_new) stmt.bind_in_place(first + 3, p.new_text);
  stmt.bind_in_place(first + 4, kind_text(p.kind));
}

velk::Expected<void, CoreError> HistoryBatch::write_hundred() {
  if (!hundred_) {
    auto stmt = prepare_kept(*db_, hundred_row_insert(), kept_);
    if (!stmt) return std::unexpected(CoreError(stmt.error()));
    hundred_.emplace(std::move(*stmt));
  }
  Statement& hundred = **hundred_;
  hundred.reset();
  bind_shared(hundred);
  for (std::size_t i = 0; i < count_; ++i)
    bind_row(hundred, static_cast<int>(history_shared_values + i * history_row_values + 1), pending_[i]);
  auto done = hundred.run();
  hundred.reset();
  if (!done) return std::unexpected(CoreError(done.error()));
  count_ = 0;
  return {};
}

velk::Expected<void, CoreError> HistoryBatch::finish() {
  if (count_ == rows_per_statement) return write_hundred();
  for (std::size_t i = 0; i < count_; ++i) {
    one_->reset();
    bind_shared(*one_);
    bind_row(*one_, history_shared_values + 1, pending_[i]);
    auto done = one_->run();
    one_->reset();
    if (!done) {
      count_ = 0;
      return std::unexpected(CoreError(done.error()));
    }
  }
  count_ = 0;
  return {};
}

}  // namespace velk::core::data
