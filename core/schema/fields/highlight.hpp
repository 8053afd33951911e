// Highlight: a look a field's value wears while a condition about the record holds.
#pragma once

#include <string>

#include "core/json/json.hpp"

namespace velk::core::schema {

// A field's highlights are an ordered list: the first whose condition holds decides the style.
struct Highlight {
  std::string when;   // a yes-or-no formula over the record
  std::string style;  // the name of a saved text style
  bool operator==(const Highlight&) const = default;
};

constexpr auto describe(json::For<Highlight>) {
  return json::record("Highlight", json::member("when", &Highlight::when), json::member("style", &Highlight::style));
}

}  // namespace velk::core::schema
