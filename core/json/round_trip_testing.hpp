// Test helpers: the outcome of a read as text, and the round trip every record must survive on each
// road (JSON text, parsed value, buffered content), whatever its text.
#pragma once

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "core/json/json.hpp"
#include "core/json/roads_testing.hpp"

namespace velk::core::json::road_checks {

// The text or the failure's text (with its position on the text road).
template <class T>
std::string outcome(const Result<T>& r) {
  return r ? to_text(*r) : r.error().text();
}

// Written, counted and read back on every road, the record is unchanged.
template <class T>
void expect_round_trip(const T& value) {
  expect_round_trip(value, to_text(value));
}

}  // namespace velk::core::json::road_checks
