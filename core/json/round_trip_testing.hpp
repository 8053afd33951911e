// Test helpers: one record read over each road (JSON text, parsed value, buffered content) and the
// round trip every record must survive on all of them.
#pragma once

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "core/json/json.hpp"
#include "core/json/parsed_value.hpp"

namespace velk::core::json::road_checks {

// The text or the failure's text (with its position on the text road).
template <class T>
std::string outcome(const Result<T>& r) {
  return r ? to_text(*r) : r.error().text();
}

template <class T>
Result<T> via_text(std::string_view text) {
  return from_text<T>(text);
}

// The page's road: the text read as a parsed value first (keys in byte order, a repeated key's
// later value standing), then read from it.
template <class T>
Result<T> via_parsed(std::string_view text) {
  auto value = parsed_value_from_text(text);
  if (!value) return std::unexpected(value.error());
  return from_parsed_value<T>(*value);
}

// A held copy, as when a record's tag came after its payload.
template <class T>
Result<T> via_content(std::string_view text) {
  auto content = content_from_text(text);
  if (!content) return std::unexpected(content.error());
  return from_content<T>(*content);
}

// Written, counted and read back on every road, the record is unchanged.
template <class T>
void expect_round_trip(const T& value) {
  std::string text = to_text(value);
  EXPECT_EQ(byte_count(value), text.size()) << text;
  auto back = from_text<T>(text);
  ASSERT_TRUE(back.has_value()) << text << ": " << back.error().text();
  EXPECT_TRUE(*back == value) << text;
  auto made = to_parsed_value(value);
  ASSERT_TRUE(made.has_value());
  auto from_value = from_parsed_value<T>(*made);
  ASSERT_TRUE(from_value.has_value()) << text << ": " << from_value.error().text();
  EXPECT_TRUE(*from_value == value) << text;
  auto held = via_content<T>(text);
  ASSERT_TRUE(held.has_value()) << text << ": " << held.error().text();
  EXPECT_TRUE(*held == value) << text;
}

}  // namespace velk::core::json::road_checks
