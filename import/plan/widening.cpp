// Working out widenings from the file's texts, and putting them into a table plan.
#include "import/plan/widening.hpp"

#include <algorithm>
#include <charconv>

#include "core/value/text/utf8.hpp"
#include "import/typed/cell_forms.hpp"
#include "import/words/update_words.hpp"

namespace velk::import {
namespace {

bool is_whole_number(std::string_view s) {
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    if (s.size() == 1) return false;
  }
  std::string_view digits = s;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), is_digit)) return false;
  // "+" is not read by from_chars; the range check reads the sign and digits itself.
  std::int64_t value = 0;
  const std::string_view signed_digits = s.front() == '+' ? s.substr(1) : s;
  const auto [end, error] = std::from_chars(signed_digits.data(), signed_digits.data() + signed_digits.size(), value);
  return error == std::errc{} && end == signed_digits.data() + signed_digits.size();
}

std::uint32_t power_of_two_at_least(std::uint64_t n) {
  std::uint64_t p = 1;
  while (p < n) p <<= 1;
  return static_cast<std::uint32_t>(p);
}

const core::schema::FieldDef* field_named(const core::schema::TableDef& table, const std::string& ident) {
  for (const auto& f : table.fields)
    if (f.ident == ident) return &f;
  return nullptr;
}

using ColumnTally = WideningTally::Column;

void tally_text(const core::value::FieldType& type, const std::string& s, ColumnTally& tally) {
  using namespace core::value::field_type;
  if (const auto* text = std::get_if<Text>(&type)) {
    if (!text->max_len) return;
    const std::uint64_t length = core::value::is_valid_utf8(s) ? core::value::utf8_length(s)
                                                               : core::value::utf8_length(core::value::lossy_utf8(s));
    if (length > *text->max_len) {
      ++tally.misfits;
      tally.longest = std::max(tally.longest, length);
    }
    return;
  }
  if (std::holds_alternative<Integer>(type)) {
    const std::string_view trimmed = core::value::trim_white_space(s);
    if (is_whole_number(trimmed)) return;
    if (const auto p = decimal_text_places(trimmed)) {
      ++tally.misfits;
      tally.places = std::max(tally.places, *p);
    }
    return;
  }
  if (const auto* decimal = std::get_if<Decimal>(&type)) {
    if (const auto p = decimal_text_places(s); p && *p > decimal->scale) {
      ++tally.misfits;
      tally.places = std::max(tally.places, *p);
    }
  }
}

// The wider type a column needs and how many of its values it saves; none when all fit.
std::optional<std::pair<core::value::FieldType, std::uint64_t>> widening_of(const core::value::FieldType& type,
                                                                            const ColumnTally& tally) {
  using namespace core::value::field_type;
  if (tally.misfits == 0) return std::nullopt;
  const std::uint64_t n = tally.misfits;
  if (std::holds_alternative<Text>(type)) {
    if (tally.longest <= longest_text_kept)
      return std::pair{core::value::FieldType{Text{power_of_two_at_least(tally.longest)}}, n};
    return std::pair{core::value::FieldType{Memo{}}, n};
  }
  if (std::holds_alternative<Integer>(type))
    return std::pair{core::value::FieldType{Decimal{std::max(tally.places, whole_number_widened_scale), std::nullopt}},
                     n};
  if (std::holds_alternative<Decimal>(type))
    return std::pair{core::value::FieldType{Decimal{tally.places, std::nullopt}}, n};
  return std::nullopt;
}

}  // namespace

std::optional<std::uint8_t> decimal_text_places(std::string_view text) {
  std::string_view s = core::value::trim_white_space(text);
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
  const std::size_t point = s.find('.');
  if (point == std::string_view::npos) return std::nullopt;
  const std::string_view whole = s.substr(0, point);
  const std::string_view fraction = s.substr(point + 1);
  if (!std::all_of(whole.begin(), whole.end(), is_digit)) return std::nullopt;
  if (fraction.empty() || fraction.size() > 9 || !std::all_of(fraction.begin(), fraction.end(), is_digit))
    return std::nullopt;
  return static_cast<std::uint8_t>(fraction.size());
}

WideningTally::WideningTally(const TablePlan& plan) : plan_(plan), columns_(plan.targets.size()) {}

void WideningTally::add(const SourceRows& texts) {
  for (const auto& row : texts.rows) {
    for (std::size_t i = 0; i < columns_.size() && i < plan_.types.size() && i < row.size(); ++i) {
      if (plan_.targets[i] && row[i].carries_text()) tally_text(plan_.types[i], row[i].as_text(), columns_[i]);
    }
  }
}

std::vector<Widening> WideningTally::widenings() const {
  std::vector<Widening> out;
  for (std::size_t i = 0; i < plan_.targets.size() && i < plan_.types.size(); ++i) {
    if (!plan_.targets[i]) continue;
    auto wider = widening_of(plan_.types[i], columns_[i]);
    if (!wider) continue;
    const auto* field = field_named(plan_.table, *plan_.targets[i]);
    const std::string name = field ? field->display_name : *plan_.targets[i];
    Remark words = words::widen(name, wider->first, wider->second);
    out.push_back({*plan_.targets[i], name, plan_.types[i], wider->first, wider->second, std::move(words.message),
                   std::move(words.said)});
  }
  return out;
}

std::vector<Widening> widenings_for_file(const TablePlan& plan, const SourceRows& texts) {
  WideningTally tally(plan);
  tally.add(texts);
  return tally.widenings();
}

ImportResult<std::vector<Widening>> plan_widenings(const core::access::Caller& caller, const ImportPlan& plan,
                                                   const OpenedSource& source, const TablePlan& table_plan) {
  if (!plan.widen || !(caller.admin || caller.full_rights)) return std::vector<Widening>{};
  const std::vector<core::value::FieldType> as_texts(table_plan.targets.size(), core::value::field_type::Memo{});
  WideningTally tally(table_plan);
  auto read = stream_source_rows(source, as_texts, [&](SourceRows& batch) -> ImportResult<void> {
    tally.add(batch);
    return {};
  });
  if (!read) return std::unexpected(std::move(read.error()));
  return tally.widenings();
}

TablePlan apply_widenings(const TablePlan& plan, const std::vector<Widening>& widenings) {
  TablePlan out = plan;
  for (const auto& w : widenings) {
    for (std::size_t i = 0; i < out.targets.size() && i < out.types.size(); ++i) {
      if (out.targets[i] && *out.targets[i] == w.field) out.types[i] = w.to;
    }
    for (auto& f : out.table.fields) {
      if (f.ident == w.field) f.field_type = w.to;
    }
  }
  return out;
}

}  // namespace velk::import
