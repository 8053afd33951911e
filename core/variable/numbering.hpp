// NumberingCheck, Numbered and the check_numbering arguments: trying out and running a counter.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/db/system_tables/counter.hpp"
#include "core/json/json.hpp"
#include "core/value/convert/value_json.hpp"

namespace velk::core::variable {

// What numbering the waiting records would meet.
struct NumberingCheck {
  Value next;                   // the value the first record gets
  std::uint64_t empty = 0;      // records waiting for a number
  std::optional<Value> last{};  // the value the last of them gets; absent when none waits
  std::uint64_t repeats = 0;    // values that stand on more than one record
  bool operator==(const NumberingCheck&) const = default;
};

struct Numbered {
  std::uint64_t count = 0;
  std::optional<Value> first{};
  std::optional<Value> last{};
  bool operator==(const Numbered&) const = default;
};

struct CheckNumberingArgs {
  std::string table;
  std::string field;
  Counter counts;  // required; null refuses the request
  bool operator==(const CheckNumberingArgs&) const = default;
};

// Every member is always written, absent values as null; in the array form none may be left off.
constexpr auto describe(json::For<NumberingCheck>) {
  namespace j = json;
  return j::record("NumberingCheck", j::member("next", &NumberingCheck::next),
                   j::member("empty", &NumberingCheck::empty), j::member("last", &NumberingCheck::last),
                   j::member("repeats", &NumberingCheck::repeats));
}

constexpr auto describe(json::For<Numbered>) {
  namespace j = json;
  return j::record("Numbered", j::member("count", &Numbered::count), j::member("first", &Numbered::first),
                   j::member("last", &Numbered::last));
}

constexpr auto describe(json::For<CheckNumberingArgs>) {
  namespace j = json;
  return j::record("CheckNumbering", j::member("table", &CheckNumberingArgs::table),
                   j::member("field", &CheckNumberingArgs::field), j::member("counts", &CheckNumberingArgs::counts));
}

}  // namespace velk::core::variable
