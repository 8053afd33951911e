// Compare forms of values, the keys built from them, and the test whether a cell changes a record.
#include "import/update/match_keys.hpp"

#include <algorithm>
#include <bit>
#include <fmt/format.h>

#include "core/value/text/text_lines.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::import {
namespace {

bool holds_several(const core::schema::FieldDef& field) {
  return std::any_of(field.rules.begin(), field.rules.end(), [](const core::schema::Rule& rule) {
    const auto* one_of = std::get_if<core::schema::OneOf>(&rule);
    return one_of && one_of->several;
  });
}

// The lines of a several-values text, sorted by their bytes, each kept once.
std::string sorted_lines(const std::string& text) {
  std::vector<std::string> lines = core::value::split_lines(text);
  std::stable_sort(lines.begin(), lines.end());
  lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    out += lines[i];
  }
  return out;
}

KeyPart part(KeyPart::Kind kind, std::string text) { return {kind, std::move(text)}; }

}  // namespace

std::size_t MatchKeyHash::operator()(const MatchKey& key) const {
  std::size_t h = key.size();
  for (const auto& p : key) {
    h = h * 1000003u ^ static_cast<std::size_t>(p.kind);
    h = h * 1000003u ^ std::hash<std::string>{}(p.text);
  }
  return h;
}

std::uint64_t key_lookup_hash(const MatchKey& key) { return MatchKeyHash{}(key); }

std::uint64_t key_check_hash(const MatchKey& key) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  const auto add = [&](const unsigned char c) {
    h ^= c;
    h *= 0x100000001b3ull;
  };
  for (const auto& p : key) {
    add(static_cast<unsigned char>(p.kind));
    for (int i = 0; i < 8; ++i) add(static_cast<unsigned char>((p.text.size() >> (8 * i)) & 0xffu));
    for (const char c : p.text) add(static_cast<unsigned char>(c));
  }
  return h;
}

std::string canonical_decimal(std::string_view text) {
  std::string_view s = core::value::trim_white_space(text);
  if (std::none_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) return "0";
  bool minus = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    minus = s.front() == '-';
    s.remove_prefix(1);
  }
  const std::size_t point = s.find('.');
  std::string_view whole = s.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? std::string_view{} : s.substr(point + 1);
  while (!whole.empty() && whole.front() == '0') whole.remove_prefix(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
  const std::string integer = whole.empty() ? "0" : std::string(whole);
  std::string out;
  if (minus && !(integer == "0" && fraction.empty())) out += '-';
  out += integer;
  if (!fraction.empty()) {
    out += '.';
    out += fraction;
  }
  return out;
}

std::optional<KeyPart> value_key_part(const core::value::Value& value, const core::schema::FieldDef& field) {
  using core::value::ValueKind;
  switch (value.kind()) {
    case ValueKind::null: return std::nullopt;
    case ValueKind::text: {
      const std::string& text = value.as_text();
      if (core::value::trim_white_space(text).empty()) return std::nullopt;
      if (holds_several(field)) return part(KeyPart::Kind::text, sorted_lines(text));
      return part(KeyPart::Kind::text, text);
    }
    case ValueKind::integer: return part(KeyPart::Kind::decimal, std::to_string(value.as_integer()));
    case ValueKind::number: {
      const double d = value.as_number();
      const std::uint64_t bits = d == 0.0 ? std::bit_cast<std::uint64_t>(0.0) : std::bit_cast<std::uint64_t>(d);
      return part(KeyPart::Kind::number, fmt::format("{:016x}", bits));
    }
    case ValueKind::boolean: return part(KeyPart::Kind::boolean, value.as_boolean() ? "1" : "0");
    case ValueKind::decimal: return part(KeyPart::Kind::decimal, canonical_decimal(value.as_text()));
    case ValueKind::date:
    case ValueKind::time:
    case ValueKind::timestamp: return part(KeyPart::Kind::text, value.as_text());
  }
  return std::nullopt;
}

std::optional<KeyPart> match_key_part(const core::value::Value& value, const core::schema::FieldDef& field) {
  auto p = value_key_part(value, field);
  if (p && p->kind == KeyPart::Kind::text) p->text = std::string(core::value::trim_white_space(p->text));
  return p;
}

std::optional<MatchKey> match_key(const std::vector<core::value::Value>& values,
                                  const std::vector<std::size_t>& positions,
                                  const std::vector<core::schema::FieldDef>& fields) {
  MatchKey key;
  key.reserve(positions.size());
  for (std::size_t i = 0; i < positions.size() && i < fields.size(); ++i) {
    if (positions[i] >= values.size()) return std::nullopt;
    auto p = match_key_part(values[positions[i]], fields[i]);
    if (!p) return std::nullopt;
    key.push_back(std::move(*p));
  }
  return key;
}

std::vector<UpdateCell> update_cells(const TablePlan& plan, const std::vector<std::size_t>& match_columns,
                                     const std::vector<std::string>& record_columns) {
  std::vector<UpdateCell> cells;
  for (std::size_t c = 0; c < plan.targets.size(); ++c) {
    if (!plan.targets[c]) continue;
    if (std::find(match_columns.begin(), match_columns.end(), c) != match_columns.end()) continue;
    const auto field = std::find_if(plan.table.fields.begin(), plan.table.fields.end(),
                                    [&](const core::schema::FieldDef& f) { return f.ident == *plan.targets[c]; });
    if (field == plan.table.fields.end()) continue;
    UpdateCell cell{*field, c, false, 0};
    const auto at = std::find(record_columns.begin(), record_columns.end(), field->ident);
    if (at != record_columns.end()) {
      cell.in_records = true;
      cell.record_column = static_cast<std::size_t>(at - record_columns.begin());
    }
    cells.push_back(std::move(cell));
  }
  return cells;
}

bool cell_changes(const SourceRows& rows, std::size_t row, const core::data::Row& record, const UpdateCell& cell,
                  bool empty_clears) {
  const core::value::Value& v = rows.rows[row][cell.column];
  if (v.is_null() && (!empty_clears || rows.emptied_cells.contains({row, cell.column}))) return false;
  std::optional<KeyPart> held;
  if (cell.in_records && cell.record_column < record.values.size())
    held = value_key_part(record.values[cell.record_column], cell.field);
  return held != value_key_part(v, cell.field);
}

}  // namespace velk::import
