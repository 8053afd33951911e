// The transaction and small readings the record writers share.
#include "core/data/writing/edit_support.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "core/db/sqlite/bind_values.hpp"
#include "core/db/sqlite/quote.hpp"
#include "core/db/sqlite/row_readers.hpp"
#include "core/expected.hpp"

namespace velk::core::data {

velk::Expected<EditTransaction, CoreError> EditTransaction::begin(const Connection& db) {
  const bool nested = db.in_transaction();
  // Deferred, the kind every engine connection uses: no lock is taken before the first read or write.
  auto begun = db.exec(nested ? "SAVEPOINT velk_edit" : "BEGIN DEFERRED");
  if (!begun) return std::unexpected(CoreError(begun.error()));
  return EditTransaction(&db, nested);
}

EditTransaction::EditTransaction(EditTransaction&& other) noexcept
    : db_(other.db_), nested_(other.nested_), open_(std::exchange(other.open_, false)) {}

EditTransaction::~EditTransaction() {
  velk::ignore(roll_back(), "already failing; SQLite rolls back the rest as the connection closes");
}

velk::Expected<void, CoreError> EditTransaction::commit() {
  auto done = db_->exec(nested_ ? "RELEASE velk_edit" : "COMMIT");
  if (!done) return std::unexpected(CoreError(done.error()));
  open_ = false;
  return {};
}

velk::Expected<void, CoreError> EditTransaction::roll_back() {
  if (!open_) return {};
  open_ = false;
  auto done = db_->exec(nested_ ? "ROLLBACK TO velk_edit; RELEASE velk_edit" : "ROLLBACK");
  if (!done) return std::unexpected(CoreError(done.error()));
  return {};
}

std::string quoted_list(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) {
    if (!out.empty()) out += ", ";
    out += quote_ident(n);
  }
  return out;
}

velk::Expected<std::optional<std::vector<SqlValue>>, CoreError> read_stored_row(const Connection& db,
                                                                                std::string_view sql,
                                                                                const std::vector<SqlValue>& params) {
  auto stmt = db.prepare(sql);
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  return read_stored_row(*stmt, params);
}

velk::Expected<std::optional<std::vector<SqlValue>>, CoreError> read_stored_row(Statement& stmt,
                                                                                const std::vector<SqlValue>& params) {
  if (auto count = check_parameter_count(stmt, static_cast<int>(params.size())); !count) {
    return std::unexpected(CoreError(count.error()));
  }
  bind_values(stmt, params);
  auto row = stmt.step();
  if (!row) return std::unexpected(CoreError(row.error()));
  if (!*row) return std::optional<std::vector<SqlValue>>();
  // Strict: what is read here is kept, noted in the history or written back, so it must be
  // exactly what was stored.
  auto values = read_value_row(stmt);
  if (!values) return std::unexpected(CoreError(values.error()));
  return std::optional<std::vector<SqlValue>>(std::move(*values));
}

TableDef without_hidden(TableDef def, const std::set<std::string>& hidden) {
  if (!hidden.empty()) std::erase_if(def.fields, [&](const FieldDef& f) { return hidden.contains(f.ident); });
  return def;
}

std::vector<ListCheck> list_checks_for(const Connection& db, const TableDef& def, const std::set<std::string>& wanted,
                                       const ListReachOf& reach_of) {
  std::vector<ListCheck> checks;
  for (const FieldDef& f : def.fields) {
    if (!wanted.contains(f.ident)) continue;
    const rule::OneOf* rule = table_list_rule(f);
    if (rule == nullptr || !rule->from || !(rule->from->only || rule->several)) continue;
    // A list out of the writer's sight offers nothing: what it would take must not tell which
    // records, or which of their hidden values, the list's table holds.
    const std::optional<ChoiceReach> reach = reach_of ? reach_of(*rule->from) : std::optional(ChoiceReach{});
    auto values = reach ? read_list_choices(db, *rule->from, *reach)
                        : velk::Expected<std::optional<std::vector<Value>>, CoreError>(std::vector<Value>{});
    if (!values || !*values) continue;
    ListCheck check{f, build_choice_set(**values, f), rule->from->only, rule->several, rule->from->table};
    auto name = db.first_text("SELECT display_name FROM _sys_table_meta WHERE table_ident = ?1", rule->from->table);
    if (name && *name && !(*name)->empty()) check.list_name = **name;
    checks.push_back(std::move(check));
  }
  return checks;
}

const ListCheck* list_check_for_field(const std::vector<ListCheck>& checks, std::string_view field) {
  for (const ListCheck& c : checks) {
    if (c.field.ident == field) return &c;
  }
  return nullptr;
}

bool same_stored_value(const SqlValue& a, const SqlValue& b) {
  if (a.index() != b.index()) return false;
  return a == b;
}

}  // namespace velk::core::data
