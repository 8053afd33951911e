// Filling a field over found records: the found set is read once and counted against what the
// person was shown, then each record is checked and written, or the whole fill is rolled back.
#include "core/data/writing/fill_found.hpp"

#include <fmt/format.h>

#include "core/data/writing/counter_upkeep.hpp"
#include "core/data/writing/edit_support.hpp"
#include "core/data/history/history_batch.hpp"
#include "core/data/history/history_upkeep.hpp"
#include "core/data/writing/row_checks.hpp"
#include "core/data/writing/rules_in_sight.hpp"
#include "core/db/sqlite/bind_values.hpp"
#include "core/db/sqlite/quote.hpp"
#include "core/db/sqlite/row_readers.hpp"
#include "core/formula/parse_formula.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/names/refusals.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/schema/fields/type_words.hpp"
#include "core/value/convert/convert.hpp"
#include "core/value/fields/field_kind.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/text/utf8.hpp"
#include "core/value/convert/value_error.hpp"

namespace velk::core::data {
namespace {

CoreError formula_broken_error(const FieldDef& field, std::string_view formula, const std::string& why,
                               const std::optional<Said>& why_said) {
  const std::string text(trim_white_space(formula));
  return refusal(fmt::format("'{}' cannot be set to {} any more — {}", field.display_name, text, why),
                 add_said_part(said("fill.formulaBroken", {{"field", field.display_name}, {"formula", text}}), "why",
                               why, why_said));
}

bool result_suits(const FieldType& type, FormulaType result) {
  switch (field_kind(type)) {
    case FieldKind::text:
    case FieldKind::memo: return result.tag == FormulaTag::text;
    case FieldKind::integer: return result.tag == FormulaTag::integer;
    case FieldKind::number: return result.tag == FormulaTag::integer || result.tag == FormulaTag::number;
    case FieldKind::decimal:
      return result.tag == FormulaTag::integer ||
             (result.tag == FormulaTag::money && result.scale <= decimal_scale(type));
    case FieldKind::boolean: return result.tag == FormulaTag::boolean;
    case FieldKind::date: return result.tag == FormulaTag::date;
    case FieldKind::time: return result.tag == FormulaTag::time;
    case FieldKind::timestamp: return result.tag == FormulaTag::timestamp;
  }
  return false;
}

// "+.5" and "5." as the decimal texts values are written in.
std::string plain_decimal_text(std::string_view text) {
  std::string sign;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    if (text.front() == '-') sign = "-";
    text.remove_prefix(1);
  }
  std::string digits(text);
  if (digits.front() == '.') digits.insert(digits.begin(), '0');
  if (digits.back() == '.') digits.pop_back();
  return sign + digits;
}

std::vector<FieldDef> text_fields(const TableDef& visible) {
  std::vector<FieldDef> texts;
  for (const FieldDef& f : visible.fields) {
    const FieldKind k = field_kind(f.field_type);
    if ((k == FieldKind::text || k == FieldKind::memo) && is_stored_field(f)) texts.push_back(f);
  }
  return texts;
}

CoreError fill_report(const Connection& db, std::string_view table, const TableDef& visible, const FieldDef& field,
                      std::int64_t id, const std::optional<std::string>& holder,
                      const std::optional<CoreError>& error) {
  if (holder) return held_record_refusal(db, table, visible, id, *holder);
  const auto name = record_name(db, table, text_fields(visible), id);
  const std::string number = std::to_string(id);
  const auto reason_said = said_of(*error);
  if (!reason_said) return *error;
  const std::string reason = error->text();
  if (!name) {
    return refusal(
        fmt::format("'{}' was set on no record: record {} would not take it — {}", field.display_name, number, reason),
        add_said_part(said("fill.refusedNumbered", {{"field", field.display_name}, {"id", number}}), "reason", reason,
                      reason_said));
  }
  return refusal(fmt::format("'{}' was set on no record: the record '{}' would not take it — {}", field.display_name,
                             *name, reason),
                 add_said_part(said("fill.refusedNamed", {{"field", field.display_name}, {"record", *name}}), "reason",
                               reason, reason_said));
}

}  // namespace

bool looks_like_plain_number(std::string_view text) {
  text = trim_white_space(text);
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  if (text.empty() || text == ".") return false;
  std::size_t dots = 0;
  std::size_t after = 0;
  for (const char c : text) {
    if (c == '.') {
      ++dots;
      continue;
    }
    if (c < '0' || c > '9') return false;
    if (dots > 0) ++after;
  }
  return dots <= 1 && after < 256;
}

velk::Expected<FillSource, CoreError> prepare_fill_source(const FieldDef& field, std::string_view formula,
                                                          const FormulaScope& scope) {
  if (field_kind(field.field_type) == FieldKind::decimal && looks_like_plain_number(formula)) {
    const Value amount = Value::decimal(plain_decimal_text(trim_white_space(formula)));
    auto stored = convert_value(amount, field.field_type, field.display_name);
    if (!stored) return std::unexpected(value_error_to_core(stored.error()));
    return FillSource{std::move(*stored), "NULL", field.field_type};
  }
  auto compiled = parse_formula(formula, scope);
  if (!compiled)
    return std::unexpected(formula_broken_error(field, formula, compiled.error().message, compiled.error().said));
  if (!result_suits(field.field_type, compiled->kind)) {
    const FieldType result_type = field_type_of_formula(compiled->kind);
    const std::string kind = type_plural(result_type);
    const std::string holds = type_plural(field.field_type);
    const std::string why = fmt::format("it works out to {}, and the field holds {}", kind, holds);
    Said why_said = add_said_part(add_said_part(said("fill.worksOutAs"), "kind", kind, holds_said(result_type)),
                                  "holds", holds, holds_said(field.field_type));
    return std::unexpected(formula_broken_error(field, formula, why, why_said));
  }
  return FillSource{std::nullopt, compiled->sql, field_type_of_formula(compiled->kind)};
}

std::optional<std::string> record_name(const Connection& db, std::string_view table,
                                       const std::vector<FieldDef>& fields, std::int64_t id) {
  std::vector<std::string> names;
  for (const FieldDef& f : fields) {
    const FieldKind k = field_kind(f.field_type);
    if (k == FieldKind::text || k == FieldKind::memo) names.push_back(f.ident);
  }
  if (names.empty()) return std::nullopt;
  auto source = read_source_name(db, table);
  if (!source) return std::nullopt;
  auto stmt =
      db.prepare(fmt::format("SELECT {} FROM {} WHERE {} = ?1", quoted_list(names), *source, quote_ident("_id")));
  if (!stmt) return std::nullopt;
  stmt->bind(1, id);
  auto row = stmt->step();
  if (!row || !*row) return std::nullopt;
  auto texts = read_optional_text_row(*stmt);
  if (!texts) return std::nullopt;
  for (const std::optional<std::string>& text : *texts) {
    if (!text) continue;
    const std::string_view trimmed = trim_white_space(*text);
    if (!trimmed.empty()) return std::string(trimmed);
  }
  return std::nullopt;
}

CoreError held_record_refusal(const Connection& db, std::string_view table, const TableDef& visible, std::int64_t id,
                              const std::string& holder) {
  const auto name = record_name(db, table, text_fields(visible), id);
  if (!name) {
    return refusal(
        fmt::format("{} is editing record {}, so nothing was set — try again when they have finished", holder, id),
        said("fill.heldNumbered", {{"holder", holder}, {"id", std::to_string(id)}}));
  }
  return refusal(fmt::format("{} is editing the record '{}', so nothing was set — try again when they have finished",
                             holder, *name),
                 said("fill.heldNamed", {{"holder", holder}, {"record", *name}}));
}

namespace {

// The field a fill may set: one the caller sees, that is typed into, not read-only to them, and whose
// rules over what they cannot see allow a change.
velk::Expected<FieldDef, CoreError> fillable_field(const TableDef& visible, const std::vector<RuleOverHidden>& rules,
                                                   const FillRequest& request) {
  const FieldDef* found = field_by_ident(visible, request.args.field);
  if (found == nullptr) return std::unexpected(no_such_field(request.args.field, visible.display_name));
  if (found->calculated || found->summarises) {
    return std::unexpected(refusal(
        fmt::format("'{}' is worked out from other fields, so it cannot be typed into. Change the fields it reads "
                    "instead.",
                    found->display_name),
        said("data.formulaField", {{"field", found->display_name}})));
  }
  const FieldValues touched{{found->ident, Value::null()}};
  if (auto ro = check_read_only_fields(request.sight.read_only, visible.fields, touched); !ro)
    return std::unexpected(ro.error());
  if (auto ruled = check_change_in_rule_sight(rules, visible, touched); !ruled) return std::unexpected(ruled.error());
  return *found;
}

// A found record: its id, what the formula works out to there, and the field's stored value.
struct FoundRecord {
  std::int64_t id;
  SqlValue result;
  SqlValue current;
};

velk::Expected<std::vector<FoundRecord>, CoreError> read_found_records(const Connection& db, std::string_view table,
                                                                       std::string_view from, const FieldDef& field,
                                                                       const FillSource& source, const FindSql& where) {
  auto stmt = db.prepare(
      fmt::format("SELECT {}, ({}), {} FROM {}{} ORDER BY {}", quote_ident("_id"),
                  source.literal ? std::string("NULL") : source.sql, quote_ident(field.ident),
                  // Formulas name the table's own columns through its ident, also when
                  // the records are read from its view.
                  from == quote_ident(table) ? std::string(from) : fmt::format("{} AS {}", from, quote_ident(table)),
                  where.condition ? " WHERE " + *where.condition : std::string(), quote_ident("_id")));
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  bind_values(*stmt, where.params);
  std::vector<FoundRecord> rows;
  while (true) {
    auto next = stmt->step();
    if (!next) return std::unexpected(CoreError(next.error()));
    if (!*next) break;
    // The current value goes into the history as the old one: it must be read as stored.
    auto result = read_stored_value(*stmt, 1);
    if (!result) return std::unexpected(CoreError(result.error()));
    auto current = read_stored_value(*stmt, 2);
    if (!current) return std::unexpected(CoreError(current.error()));
    rows.push_back({stmt->column_int64(0), std::move(*result), std::move(*current)});
  }
  return rows;
}

// The value the fill sets in one record: the plain amount, or the formula's result typed as the
// field, fitted to the field's list.
velk::Expected<SqlValue, CoreError> value_to_set(const FoundRecord& row, const FillSource& source,
                                                 const TableDef& visible, const FieldDef& field,
                                                 const ListCheck* list) {
  SqlValue value;
  if (source.literal) {
    value = *source.literal;
  } else {
    auto typed = type_row_values(visible, FieldValues{{field.ident, value_from_column(source.read_as, row.result)}});
    if (!typed) return std::unexpected(typed.error());
    value = std::move(typed->front().value);
  }
  if (list == nullptr) return value;
  return check_choice_value(*list, std::move(value), row.current);
}

}  // namespace

velk::Expected<std::vector<std::int64_t>, CoreError> edit_found_records(const Connection& db,
                                                                        const FillRequest& request) {
  const FillFieldArgs& args = request.args;
  const std::string table = args.table;
  auto def = load_table_def(db, table);
  if (!def) return std::unexpected(def.error());
  const TableDef visible = without_hidden(*def, request.sight.hidden);
  const std::vector<RuleOverHidden> hidden_rules = rules_over_hidden(*def, request.sight.hidden);
  auto fillable = fillable_field(visible, hidden_rules, request);
  if (!fillable) return std::unexpected(fillable.error());
  const FieldDef field = std::move(*fillable);
  auto source = prepare_fill_source(field, args.formula, request.scope);
  if (!source) return std::unexpected(source.error());
  auto from = read_source_name(db, table);
  if (!from) return std::unexpected(from.error());
  auto where = records_sql(db, visible, args.find.value_or(Find{}), request.sight, request.through);
  if (!where) return std::unexpected(where.error());
  auto audit = has_audit_columns(db, table);
  if (!audit) return std::unexpected(audit.error());
  auto keeps = has_history_table(db);
  if (!keeps) return std::unexpected(keeps.error());
  const std::vector<ListCheck> lists = list_checks_for(db, visible, {field.ident}, request.lists);
  const ListCheck* list = list_check_for_field(lists, field.ident);

  auto tx = EditTransaction::begin(db);
  if (!tx) return std::unexpected(tx.error());
  auto rows = read_found_records(db, table, *from, field, *source, *where);
  if (!rows) return std::unexpected(rows.error());
  if (rows->size() != args.expect) {
    return std::unexpected(refusal(
        fmt::format("the records found changed while you were being asked — there are now {}, not {} — so nothing "
                    "was set",
                    rows->size(), args.expect),
        said("fill.countChanged",
             {{"count", std::to_string(rows->size())}, {"expected", std::to_string(args.expect)}})));
  }
  std::optional<HistoryBatch> history;
  if (*keeps) {
    auto batch = HistoryBatch::start(db, table, request.caller);
    if (!batch) return std::unexpected(batch.error());
    history.emplace(std::move(*batch));
  }
  auto counters = load_counters(db, visible);
  if (!counters) return std::unexpected(counters.error());
  auto update = db.prepare(fmt::format(
      "UPDATE {} SET {} = ?1, {} = {} + 1{} WHERE {} = ?3", quote_ident(table), quote_ident(field.ident),
      quote_ident("_version"), quote_ident("_version"),
      *audit ? fmt::format(", {} = datetime('now'), {} = ?2", quote_ident("_updated_at"), quote_ident("_updated_by"))
             : std::string(),
      quote_ident("_id")));
  if (!update) return std::unexpected(CoreError(update.error()));

  const bool keeps_shown = request.shown != nullptr && !request.shown->empty();
  const std::vector<const ShownSight*> hiding =
      keeps_shown ? sights_hiding(*request.shown, {field.ident}) : std::vector<const ShownSight*>{};
  std::vector<std::int64_t> changed;
  auto stop = [&](std::int64_t id, std::optional<std::string> holder,
                  std::optional<CoreError> error) -> std::unexpected<CoreError> {
    history.reset();
    if (auto undone = tx->roll_back(); !undone) return std::unexpected(undone.error());
    return std::unexpected(fill_report(db, table, visible, field, id, holder, error));
  };
  for (const FoundRecord& row : *rows) {
    auto value = value_to_set(row, *source, visible, field, list);
    if (!value) return stop(row.id, std::nullopt, value.error());
    if (same_stored_value(*value, row.current)) continue;
    if (auto held = request.held.find(row.id); held != request.held.end())
      return stop(row.id, held->second, std::nullopt);
    if (auto shown = keep_shown_before_write(db, table, *audit, hiding, row.id, std::nullopt); !shown)
      return std::unexpected(shown.error());
    update->reset();
    bind_value(*update, 1, *value);
    update->bind(2, request.caller.name);
    update->bind(3, row.id);
    if (auto done = update->run(); !done) {
      return stop(row.id, std::nullopt, explain_in_sight(visible, hidden_rules, CoreError(done.error())));
    }
    if (keeps_shown) {
      if (auto moved = move_shown_after_write(db, table, *audit, row.id); !moved) return std::unexpected(moved.error());
    }
    if (history) {
      auto noted = history->note_change(row.id, field.ident, value_from_column(field.field_type, row.current),
                                        value_from_column(field.field_type, *value), ChangeKind::changed);
      if (!noted) return std::unexpected(noted.error());
    }
    counter_saw_value(*counters, field.ident, *value);
    changed.push_back(row.id);
  }
  if (history) {
    auto finished = history->finish();
    history.reset();
    if (!finished) return std::unexpected(finished.error());
  }
  if (auto saved = save_counters(*counters, db); !saved) return std::unexpected(saved.error());
  if (auto committed = tx->commit(); !committed) return std::unexpected(committed.error());
  return changed;
}

}  // namespace velk::core::data
