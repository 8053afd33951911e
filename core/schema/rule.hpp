// Rule: one rule a field's values must keep; a field's rules are an ordered list.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/schema/choice_list.hpp"
#include "core/value/value.hpp"

namespace velk::core {

namespace rule {
struct Between {
  std::optional<Value> from;  // none: no bottom
  std::optional<Value> to;    // none: no top
  bool operator==(const Between&) const = default;
};
using OneOf = core::OneOf;
struct MustBeTrue {
  std::string formula;
  bool operator==(const MustBeTrue&) const = default;
};
}  // namespace rule

// A rule's position in its list is part of its identity (the table checks are named after it).
using Rule = std::variant<rule::Between, rule::OneOf, rule::MustBeTrue>;

inline constexpr std::array<std::string_view, 3> rule_names{"between", "one_of", "must_be_true"};

}  // namespace velk::core
