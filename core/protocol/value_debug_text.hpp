// A cell value's debug text: its JSON form. Every file that shows a record holding values includes it, so
// each shows them alike.
#pragma once

#include <string>

#include "core/json/debug_text.hpp"
#include "core/value/value.hpp"
#include "core/value/convert/value_json.hpp"

namespace velk::core::json {

template <>
struct DebugText<value::Value> {
  static void append(std::string& out, const value::Value& v) {
    out += "Value(";
    out += to_text(v);
    out += ')';
  }
};

}  // namespace velk::core::json
