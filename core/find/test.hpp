// Test: what a find criterion asks of a field's value, in thirteen kinds.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <variant>

#include "core/value/value.hpp"
#include "core/json/json.hpp"
#include "core/value/convert/value_json.hpp"

namespace velk::core::find {

namespace test {
struct Is {
  Value value;
  bool operator==(const Is&) const = default;
};
struct IsNot {
  Value value;
  bool operator==(const IsNot&) const = default;
};
struct LessThan {
  Value value;
  bool operator==(const LessThan&) const = default;
};
struct AtMost {
  Value value;
  bool operator==(const AtMost&) const = default;
};
struct MoreThan {
  Value value;
  bool operator==(const MoreThan&) const = default;
};
struct AtLeast {
  Value value;
  bool operator==(const AtLeast&) const = default;
};
// Both ends included.
struct Between {
  Value from;
  Value to;
  bool operator==(const Between&) const = default;
};
struct Contains {
  std::string value;
  bool operator==(const Contains&) const = default;
};
struct StartsWith {
  std::string value;
  bool operator==(const StartsWith&) const = default;
};
struct EndsWith {
  std::string value;
  bool operator==(const EndsWith&) const = default;
};
struct Matches {
  std::string value;  // * any run of characters, ? one character
  bool operator==(const Matches&) const = default;
};
struct Empty {
  bool operator==(const Empty&) const = default;
};
struct NotEmpty {
  bool operator==(const NotEmpty&) const = default;
};
}  // namespace test

using TestBetween = test::Between;

using Test =
    std::variant<test::Is, test::IsNot, test::LessThan, test::AtMost, test::MoreThan, test::AtLeast, test::Between,
                 test::Contains, test::StartsWith, test::EndsWith, test::Matches, test::Empty, test::NotEmpty>;
inline constexpr std::array<std::string_view, 13> test_names{
    "is",       "is_not",      "less_than", "at_most", "more_than", "at_least", "between",
    "contains", "starts_with", "ends_with", "matches", "empty",     "not_empty"};

}  // namespace velk::core::find

namespace velk::core::find::test {

// {"test": name, "value": payload}; empty and not_empty carry no value.
constexpr auto describe(json::For<Test>) {
  namespace j = json;
  return j::adjacently_tagged<Test>(
      "Test", "test", "value", j::newtype<Is>("is", &Is::value), j::newtype<IsNot>("is_not", &IsNot::value),
      j::newtype<LessThan>("less_than", &LessThan::value), j::newtype<AtMost>("at_most", &AtMost::value),
      j::newtype<MoreThan>("more_than", &MoreThan::value), j::newtype<AtLeast>("at_least", &AtLeast::value),
      j::alt<Between>("between", j::member("from", &Between::from), j::member("to", &Between::to)),
      j::newtype<Contains>("contains", &Contains::value), j::newtype<StartsWith>("starts_with", &StartsWith::value),
      j::newtype<EndsWith>("ends_with", &EndsWith::value), j::newtype<Matches>("matches", &Matches::value),
      j::alt<Empty>("empty"), j::alt<NotEmpty>("not_empty"));
}

}  // namespace velk::core::find::test
