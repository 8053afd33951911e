// Converting a column's stored values into a new type, value by value.
#include "core/schema_change/retype_values.hpp"

#include <memory>

#include "core/db/sqlite/quote.hpp"
#include "core/schema/sql/column_sql.hpp"
#include "core/value/convert/convert.hpp"
#include "core/value/convert/fit_value.hpp"
#include "core/value/convert/value_error.hpp"
#include "core/value/convert/value_text.hpp"

namespace velk::core::schema_change {

struct RetypeFunction::State {
  ColumnRetype retype;
  RetypeTally tally;
  std::set<std::string> seen;
  std::optional<CoreError> failure;
};

namespace {

constexpr std::size_t example_count = 5;

SqlValue read_sql_value(sqlite3_value* value) {
  switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER: return static_cast<std::int64_t>(sqlite3_value_int64(value));
    case SQLITE_FLOAT: return sqlite3_value_double(value);
    case SQLITE_TEXT:
      return std::string(reinterpret_cast<const char*>(sqlite3_value_text(value)),
                         static_cast<std::size_t>(sqlite3_value_bytes(value)));
    case SQLITE_BLOB: {
      const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_value_blob(value));
      const auto size = static_cast<std::size_t>(sqlite3_value_bytes(value));
      return SqlBlob{std::vector<std::uint8_t>(bytes, bytes + size)};
    }
    default: return SqlNull{};
  }
}

void give_result(sqlite3_context* context, const SqlValue& value) {
  struct Give {
    sqlite3_context* c;
    void operator()(const SqlNull&) const { sqlite3_result_null(c); }
    void operator()(std::int64_t i) const { sqlite3_result_int64(c, i); }
    void operator()(double d) const { sqlite3_result_double(c, d); }
    void operator()(const std::string& s) const {
      sqlite3_result_text(c, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
    void operator()(const SqlBlob& b) const {
      sqlite3_result_blob(c, b.bytes.data(), static_cast<int>(b.bytes.size()), SQLITE_TRANSIENT);
    }
  };
  std::visit(Give{context}, value);
}

void retype_call(sqlite3_context* context, int, sqlite3_value** args) {
  auto* state = static_cast<RetypeFunction::State*>(sqlite3_user_data(context));
  auto converted =
      retype_value(state->retype, sqlite3_value_int64(args[0]), read_sql_value(args[1]), state->tally, state->seen);
  if (!converted) {
    if (!state->failure) state->failure = converted.error();
    sqlite3_result_error(context, "a value could not be converted", -1);
    return;
  }
  give_result(context, *converted);
}

}  // namespace

velk::Expected<SqlValue, CoreError> retype_value(const ColumnRetype& retype, std::int64_t id, const SqlValue& stored,
                                                 RetypeTally& tally, std::set<std::string>& seen) {
  const Value old = value_from_column(retype.from, stored);
  if (old.is_null()) return SqlValue(SqlNull{});
  auto fitted = fit_value(old, retype.to);
  if (!fitted || fitted->is_null()) {
    ++tally.lost;
    if (tally.examples.size() < example_count) tally.examples.push_back(value_text(old));
    tally.emptied.push_back(ValueChange{id, old, Value::null()});
    return SqlValue(SqlNull{});
  }
  ++tally.kept;
  auto form = convert_value(*fitted, retype.to, retype.display_name);
  if (!form) return std::unexpected(value_error_to_core(form.error()));
  // The stored form is the key: values the new type stores alike repeat.
  const auto key = sql_literal(*form);
  if (retype.unique && key && !seen.insert(*key).second) ++tally.repeats;
  return *form;
}

RetypeFunction::RetypeFunction(const Connection* db, std::unique_ptr<State> state)
    : db_(db), state_(std::move(state)) {}

RetypeFunction::RetypeFunction(RetypeFunction&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), state_(std::move(other.state_)) {}

RetypeFunction::~RetypeFunction() {
  if (db_ != nullptr)
    sqlite3_create_function_v2(db_->handle(), "velk_retype", 2, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr,
                               nullptr);
}

velk::Expected<RetypeFunction, CoreError> RetypeFunction::install(const Connection& db, ColumnRetype retype) {
  auto state = std::make_unique<State>();
  state->retype = std::move(retype);
  const int rc = sqlite3_create_function_v2(db.handle(), "velk_retype", 2, SQLITE_UTF8, state.get(), retype_call,
                                            nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return std::unexpected(CoreError(db.error_of(rc)));
  return RetypeFunction(&db, std::move(state));
}

const RetypeTally& RetypeFunction::tally() const { return state_->tally; }
const std::optional<CoreError>& RetypeFunction::failure() const { return state_->failure; }

SqlValue stored_column(const Statement& stmt, int column) {
  switch (stmt.column_type(column)) {
    case ColumnType::integer: return stmt.column_int64(column);
    case ColumnType::real: return stmt.column_double(column);
    case ColumnType::text: return stmt.column_text(column);
    case ColumnType::blob: return SqlBlob{stmt.column_blob(column)};
    case ColumnType::null: break;
  }
  return SqlNull{};
}

velk::Expected<RetypeTally, CoreError> tally_retype(const Connection& db, std::string_view source,
                                                    const ColumnRetype& retype) {
  auto stmt =
      db.prepare("SELECT \"_id\", " + quote_ident(retype.field) + " FROM " + std::string(source) + " ORDER BY \"_id\"");
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  RetypeTally tally;
  std::set<std::string> seen;
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    auto converted = retype_value(retype, stmt->column_int64(0), stored_column(*stmt, 1), tally, seen);
    if (!converted) return std::unexpected(converted.error());
  }
  return tally;
}

}  // namespace velk::core::schema_change
