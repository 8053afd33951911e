// Rule: one rule a field's values must keep; a field's rules are an ordered list.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/json/json.hpp"
#include "core/schema/rules/choice_list.hpp"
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

// Every key is written (false or null when empty): a sharing host tells an older desk's rule by
// the keys it lacks.
constexpr auto describe(json::For<Rule>) {
  using namespace rule;
  using json::alt;
  using json::member;
  return json::internally_tagged<Rule>(
      "Rule", "rule",
      alt<Between>("between", member("from", &Between::from, json::defaulted),
                   member("to", &Between::to, json::defaulted)),
      alt<OneOf>("one_of", member("values", &OneOf::values), member("several", &OneOf::several, json::defaulted),
                 member("from", &OneOf::from, json::defaulted)),
      alt<MustBeTrue>("must_be_true", member("formula", &MustBeTrue::formula)));
}

}  // namespace velk::core::schema
