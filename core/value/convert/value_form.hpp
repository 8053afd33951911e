// The nine kinds of a cell value as an adjacently tagged record, {"type":kind,"value":payload}:
// the shared rules of tag and content decide how a value is read, and the printed shapes of the
// page's reader are drawn from the same description.
#pragma once

#include <string>
#include <variant>

#include "core/json/json.hpp"
#include "core/value/convert/value_json.hpp"

namespace velk::core::value::form {

struct Null {};
struct Text {
  std::string s;
};
struct Integer {
  Written w;
};
struct Number {
  double d = 0;
};
struct Boolean {
  bool b = false;
};
struct Decimal {
  std::string s;
};
struct Date {
  std::string s;
};
struct Time {
  std::string s;
};
struct Timestamp {
  std::string s;
};
struct Form : std::variant<Null, Text, Integer, Number, Boolean, Decimal, Date, Time, Timestamp> {
  using variant::variant;
};
constexpr auto describe(json::For<Form>) {
  using json::alt;
  using json::newtype;
  return json::adjacently_tagged<Form>("Value", "type", "value", alt<Null>("null"), newtype<Text>("text", &Text::s),
                                       newtype<Integer>("integer", &Integer::w), newtype<Number>("number", &Number::d),
                                       newtype<Boolean>("boolean", &Boolean::b),
                                       newtype<Decimal>("decimal", &Decimal::s), newtype<Date>("date", &Date::s),
                                       newtype<Time>("time", &Time::s), newtype<Timestamp>("timestamp", &Timestamp::s));
}

}  // namespace velk::core::value::form
