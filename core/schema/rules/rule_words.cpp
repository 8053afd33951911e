// Rule wording and the checks of several-values lists.
#include "core/schema/rules/rule_words.hpp"

#include <fmt/format.h>

#include "core/schema/sql/column_sql.hpp"
#include "core/schema/names/refusals.hpp"
#include "core/schema/fields/type_words.hpp"
#include "core/value/fields/field_kind.hpp"
#include "core/value/text/utf8.hpp"
#include "core/value/convert/value_text.hpp"

namespace velk::core::schema {
namespace {

constexpr std::size_t most_several = 200;

std::vector<std::string> value_words(const std::vector<Value>& values) {
  std::vector<std::string> words;
  for (const Value& v : values) words.push_back(value_text(v));
  return words;
}

Said with_values(Said base, const std::vector<Value>& values) {
  std::vector<SaidItem> items;
  for (const Value& v : values) items.push_back({value_text(v), std::nullopt});
  return add_said_list(std::move(base), "values", items);
}

}  // namespace

std::string or_list(const std::vector<std::string>& words) {
  if (words.empty()) return "nothing";
  std::string out = words.front();
  for (std::size_t i = 1; i < words.size(); ++i) out += (i + 1 == words.size() ? " or " : ", ") + words[i];
  return out;
}

std::string rule_wording(const Rule& rule, const FieldDef& field) {
  const std::string& f = field.display_name;
  if (const auto* b = std::get_if<rule::Between>(&rule)) {
    if (!b->from && !b->to) return fmt::format("'{}' has no range", f);
    if (!b->from) return fmt::format("'{}' cannot be more than {}", f, value_text(*b->to));
    if (!b->to) return fmt::format("'{}' cannot be less than {}", f, value_text(*b->from));
    return fmt::format("'{}' has to be between {} and {}", f, value_text(*b->from), value_text(*b->to));
  }
  if (const auto* m = std::get_if<rule::MustBeTrue>(&rule)) return fmt::format("'{}' has to satisfy {}", f, m->formula);
  const auto& o = std::get<rule::OneOf>(rule);
  if (o.from) return fmt::format("'{}' takes its values from a list kept in a table", f);
  if (o.several) return fmt::format("Each line of '{}' has to be one of {}", f, or_list(value_words(o.values)));
  return fmt::format("'{}' has to be one of {}", f, or_list(value_words(o.values)));
}

Said rule_said(const Rule& rule, const FieldDef& field) {
  const std::string& f = field.display_name;
  if (const auto* b = std::get_if<rule::Between>(&rule)) {
    if (!b->from && !b->to) return said("rule.noRange", {{"field", f}});
    if (!b->from) return said("rule.atMost", {{"field", f}, {"high", value_text(*b->to)}});
    if (!b->to) return said("rule.atLeast", {{"field", f}, {"low", value_text(*b->from)}});
    return said("rule.between", {{"field", f}, {"low", value_text(*b->from)}, {"high", value_text(*b->to)}});
  }
  if (const auto* m = std::get_if<rule::MustBeTrue>(&rule)) {
    return said("rule.mustBeTrue", {{"field", f}, {"formula", m->formula}});
  }
  const auto& o = std::get<rule::OneOf>(rule);
  return with_values(said(o.several && !o.from ? "rule.severalOf" : "rule.oneOf", {{"field", f}}), o.values);
}

velk::Expected<void, CoreError> check_rule(const Rule& rule, const FieldDef& field) {
  const auto* o = std::get_if<rule::OneOf>(&rule);
  if (o == nullptr || !o->several) return {};
  const FieldKind kind = field_kind(field.field_type);
  if (kind != FieldKind::text && kind != FieldKind::memo) {
    const std::string holds(type_words(field.field_type));
    return std::unexpected(
        refusal(fmt::format("only a text or long text field can hold several values, and '{}' holds {}",
                            field.display_name, holds),
                add_said_part(said("rules.severalNotText", {{"field", field.display_name}}), "holds", holds,
                              holds_said(field.field_type))));
  }
  if (o->from) return {};
  if (o->values.size() > most_several) {
    return std::unexpected(
        refusal(fmt::format("a list that can hold several values can have up to {} values, and this has {}",
                            most_several, o->values.size()),
                said("rules.severalTooMany",
                     {{"max", std::to_string(most_several)}, {"count", std::to_string(o->values.size())}})));
  }
  for (const Value& v : o->values) {
    if (v.is_null() || trim_white_space(value_text(v)).empty()) {
      return std::unexpected(refusal("a list that can hold several values cannot have an empty value on it",
                                     said("rules.severalEmptyValue")));
    }
  }
  for (const Value& v : o->values) {
    const std::string text = value_text(v);
    if (text.find_first_of("\r\n") == std::string::npos) continue;
    std::string first = text;
    if (auto lf = text.find('\n'); lf != std::string::npos) {
      first = text.substr(0, lf);
      if (!first.empty() && first.back() == '\r') first.pop_back();
    }
    return std::unexpected(refusal(fmt::format("'{}' runs onto another line, and a list that can hold several "
                                               "values keeps one value on each line",
                                               first),
                                   said("rules.severalLineBreak", {{"value", first}})));
  }
  return {};
}

}  // namespace velk::core::schema
