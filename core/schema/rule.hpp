// Rule: one rule a field's values must keep; a field's rules are an ordered list.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/json/json.hpp"
#include "core/schema/choice_list.hpp"
#include "core/value/value.hpp"

namespace velk::core::schema {

namespace rule {
struct Between {
  std::optional<Value> from;  // none: no bottom
  std::optional<Value> to;    // none: no top
  bool operator==(const Between&) const = default;
};
using OneOf = core::schema::OneOf;
struct MustBeTrue {
  std::string formula;
  bool operator==(const MustBeTrue&) const = default;
};
}  // namespace rule

// A rule's position in its list is part of its identity: the table's checks are named after it.
struct Rule : std::variant<rule::Between, rule::OneOf, rule::MustBeTrue> {
  using variant::variant;
};

// between always writes both bounds (null when none); one_of writes `several` only when true and
// `from` only when present.
constexpr auto describe(json::For<Rule>) {
  using namespace rule;
  using json::alt;
  using json::member;
  return json::internally_tagged<Rule>(
      "Rule", "rule",
      alt<Between>("between", member("from", &Between::from, json::defaulted),
                   member("to", &Between::to, json::defaulted)),
      alt<OneOf>("one_of", member("values", &OneOf::values), member("several", &OneOf::several, json::omit_default),
                 member("from", &OneOf::from, json::omit_default)),
      alt<MustBeTrue>("must_be_true", member("formula", &MustBeTrue::formula)));
}

}  // namespace velk::core::schema
