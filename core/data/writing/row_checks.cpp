// The checks every record written on a person's behalf passes, and the reading of SQLite's refusals.
#include "core/data/writing/row_checks.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/db/sqlite/quote.hpp"
#include "core/schema/names/refusals.hpp"
#include "core/schema/rules/rule_words.hpp"
#include "core/schema/tables/system_columns.hpp"
#include "core/schema/fields/type_words.hpp"
#include "core/value/convert/convert.hpp"
#include "core/value/fields/field_kind.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/text/text_lines.hpp"
#include "core/value/text/utf8.hpp"
#include "core/value/convert/value_text.hpp"

namespace velk::core::data {
namespace {

const FieldDef* field_of(const TableDef& def, std::string_view ident) {
  for (const FieldDef& f : def.fields) {
    if (f.ident == ident) return &f;
  }
  return nullptr;
}

// A fixed list that may hold several values: every line must be an entry; the text becomes the
// named entries in list order, each once.
velk::Expected<SqlValue, CoreError> fit_several_lines(const FieldDef& field, SqlValue value) {
  const auto* text = std::get_if<std::string>(&value);
  if (text == nullptr) return value;
  const rule::OneOf* list = nullptr;
  for (const Rule& r : field.rules) {
    if (const auto* o = std::get_if<rule::OneOf>(&r); o != nullptr && o->several && !o->from) {
      list = o;
      break;
    }
  }
  if (list == nullptr) return value;
  std::vector<std::string> entries;
  for (const Value& v : list->values) entries.push_back(value_text(v));
  std::vector<SaidItem> items;
  for (const std::string& e : entries) items.push_back({e, std::nullopt});
  std::vector<bool> named(entries.size(), false);
  for (const std::string& line : split_lines(*text)) {
    auto it = std::find(entries.begin(), entries.end(), line);
    if (it != entries.end()) {
      named[static_cast<std::size_t>(it - entries.begin())] = true;
      continue;
    }
    const bool blank = trim_white_space(line).empty();
    const std::string words = or_list(entries);
    if (blank) {
      return std::unexpected(
          refusal(fmt::format("'{}' has an empty line: each line has to be one of {}.", field.display_name, words),
                  add_said_list(said("rule.emptyLine", {{"field", field.display_name}}), "values", items)));
    }
    return std::unexpected(refusal(
        fmt::format("'{}' cannot hold '{}': each line has to be one of {}.", field.display_name, line, words),
        add_said_list(said("rule.lineNotOnList", {{"field", field.display_name}, {"line", line}}), "values", items)));
  }
  std::string out;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!named[i]) continue;
    if (!out.empty()) out += '\n';
    out += entries[i];
  }
  return SqlValue(std::move(out));
}

std::string_view strip_prefix(std::string_view text, std::string_view prefix) { return text.substr(prefix.size()); }

}  // namespace

std::vector<std::string> record_column_names(const TableDef& def, bool with_audit) {
  std::vector<std::string> names{"_id", "_version"};
  if (with_audit) {
    for (const char* c : {"_created_at", "_created_by", "_updated_at", "_updated_by"}) names.emplace_back(c);
  }
  for (const FieldDef& f : def.fields) {
    if (is_stored_field(f)) names.push_back(f.ident);
  }
  return names;
}

velk::Expected<void, CoreError> check_read_only_fields(const std::set<std::string>& read_only,
                                                       const std::vector<FieldDef>& fields, const FieldValues& values) {
  if (values.empty() || read_only.empty()) return {};
  for (const auto& [key, value] : values) {
    if (!read_only.contains(key)) continue;
    std::string name = key;
    for (const FieldDef& f : fields) {
      if (f.ident == key) name = f.display_name;
    }
    return std::unexpected(
        refusal(fmt::format("'{}' can be read here but not changed — your role holds it read-only", name),
                said("sight.readOnlyField", {{"field", name}})));
  }
  return {};
}

velk::Expected<TypedValues, CoreError> type_row_values(const TableDef& def, const FieldValues& values) {
  TypedValues out;
  out.reserve(values.size());
  for (const auto& [key, value] : values) {
    if (is_system_column(key)) {
      return std::unexpected(refusal(fmt::format("'{}' is maintained by the database and cannot be set", key),
                                     said("data.systemField", {{"field", key}})));
    }
    const FieldDef* field = field_of(def, key);
    if (field == nullptr) return std::unexpected(no_such_field(key, def.ident));
    if (field->calculated) {
      return std::unexpected(
          refusal(fmt::format("'{}' is worked out from other fields, so it cannot be typed into. Change the fields it "
                              "reads instead.",
                              field->display_name),
                  said("data.formulaField", {{"field", field->display_name}})));
    }
    auto stored = convert_value_or_blank(value, field->field_type, field->display_name);
    if (!stored) return std::unexpected(value_error_to_core(stored.error()));
    auto fitted = fit_several_lines(*field, std::move(*stored));
    if (!fitted) return std::unexpected(fitted.error());
    out.push_back({field, std::move(*fitted)});
  }
  return out;
}

std::string type_holds_wording(const FieldType& type) {
  switch (field_kind(type)) {
    case FieldKind::text: {
      const auto max = text_max_len(type);
      if (!max) return "text";
      if (*max == 1) return "text, up to 1 character";
      return fmt::format("text, up to {} characters", *max);
    }
    case FieldKind::memo: return "long text";
    case FieldKind::integer: return "whole numbers";
    case FieldKind::number: return "numbers";
    case FieldKind::decimal: {
      const auto places = decimal_scale(type);
      if (places == 1) return "exact amounts to 1 decimal place";
      return fmt::format("exact amounts to {} decimal places", places);
    }
    case FieldKind::boolean: return "yes or no";
    case FieldKind::date: return "a date";
    case FieldKind::time: return "a time";
    case FieldKind::timestamp: return "a date and time";
  }
  return "text";
}

CoreError explain_constraint_failure(const TableDef& def, CoreError error) {
  const auto* failure = error.as<errors::Sqlite>();
  if (failure == nullptr || failure->error.message.size() < 25) return error;
  const std::string_view text = failure->error.message;
  constexpr std::string_view check = "CHECK constraint failed: ";
  constexpr std::string_view not_null = "NOT NULL constraint failed: ";
  constexpr std::string_view unique = "UNIQUE constraint failed: ";
  if (text.starts_with(check)) {
    const std::string_view name = trim_white_space(strip_prefix(text, check));
    const std::string head = "chk_" + def.ident + "_";
    if (!name.starts_with(head)) return error;
    const std::string_view rest = name.substr(head.size());
    const std::size_t cut = rest.rfind('_');
    if (cut == std::string_view::npos) return error;
    const FieldDef* field = field_of(def, rest.substr(0, cut));
    std::string_view suffix = rest.substr(cut + 1);
    if (field == nullptr || suffix.empty()) return error;
    if (suffix == "type") {
      const std::string holds = type_holds_wording(field->field_type);
      return refusal(fmt::format("'{}' cannot hold that: it holds {}.", field->display_name, holds),
                     add_said_part(said("rule.cannotHold", {{"field", field->display_name}}), "holds", holds,
                                   holds_said(field->field_type)));
    }
    if (suffix.front() == '+') suffix.remove_prefix(1);
    if (suffix.empty() || suffix.size() > 18 ||
        !std::all_of(suffix.begin(), suffix.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return error;
    }
    const std::size_t n = std::stoull(std::string(suffix));
    if (n >= field->rules.size()) return error;
    return refusal(rule_wording(field->rules[n], *field) + ".", rule_said(field->rules[n], *field));
  }
  if (text.starts_with(not_null)) {
    const std::string_view rest = trim_white_space(strip_prefix(text, not_null));
    const std::size_t dot = rest.find('.');
    std::string_view column = dot == std::string_view::npos ? rest : rest.substr(dot + 1);
    if (const std::size_t next = column.find('.'); next != std::string_view::npos) column = column.substr(0, next);
    const FieldDef* field = field_of(def, column);
    if (field == nullptr) return error;
    return refusal(fmt::format("'{}' has to have a value", field->display_name),
                   said("rule.required", {{"field", field->display_name}}));
  }
  if (text.starts_with(unique)) {
    std::vector<std::string> names;
    std::vector<std::string> shown;
    std::string_view rest = strip_prefix(text, unique);
    while (true) {
      const std::size_t comma = rest.find(',');
      std::string_view piece = trim_white_space(rest.substr(0, comma));
      if (const std::size_t dot = piece.find('.'); dot != std::string_view::npos) {
        std::string_view column = piece.substr(dot + 1);
        if (const std::size_t next = column.find('.'); next != std::string_view::npos) column = column.substr(0, next);
        const FieldDef* field = field_of(def, column);
        names.emplace_back(field != nullptr ? field->display_name : std::string(column));
        if (field != nullptr) shown.push_back(field->display_name);
      }
      if (comma == std::string_view::npos) break;
      rest = rest.substr(comma + 1);
    }
    if (names.empty()) return error;
    // A column the definition lacks is a field the caller's role hides (the writing roads pass the
    // definition the caller sees): the clash is told by the fields they see, where there is one.
    if (!shown.empty()) names = std::move(shown);
    std::string joined = names.back();
    if (names.size() > 1) {
      joined.clear();
      for (std::size_t i = 0; i + 1 < names.size(); ++i) joined += (i > 0 ? ", " : "") + names[i];
      joined += " and " + names.back();
    }
    std::vector<SaidItem> items;
    for (const std::string& n : names) items.push_back({n, std::nullopt});
    return conflict_refusal(fmt::format("another record in '{}' already has that {}", def.display_name, joined),
                            add_said_list(said("unique.clash", {{"table", def.display_name}}), "fields", items));
  }
  return error;
}

CoreError error_at(CoreError error, std::uint64_t at) {
  if (const auto* a = error.as<errors::At>()) return with_position(*a->source, at);
  return with_position(std::move(error), at);
}

std::vector<const FieldDef*> leave_out_fields(const std::vector<std::string>& idents,
                                              std::vector<const FieldDef*> fields) {
  if (idents.empty()) return fields;
  std::erase_if(fields,
                [&](const FieldDef* f) { return std::find(idents.begin(), idents.end(), f->ident) != idents.end(); });
  return fields;
}

velk::Expected<bool, CoreError> record_in_filter(const std::optional<std::string>& filter, const Connection& db,
                                                 std::string_view table, std::int64_t id) {
  if (!filter) return true;
  auto n = db.first_int64(
      fmt::format("SELECT count(*) FROM {} WHERE {} = ?1 AND ({})", quote_ident(table), quote_ident("_id"), *filter),
      id);
  if (!n) return std::unexpected(CoreError(n.error()));
  return n->value_or(0) > 0;
}

}  // namespace velk::core::data
