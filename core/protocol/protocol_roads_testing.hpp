// Test support: a record written, counted and read back on every road, and refusals on each road.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "core/json/json.hpp"
#include "core/json/parsed_value.hpp"
#include "core/json/roads_testing.hpp"

namespace velk::core::testing {

// Writes `v` as text (declaration order) and as a parsed value (byte order), checks both forms and
// the byte count, then reads each form back on the text, parsed and buffered roads.
template <class T>
void expect_round_trip(const T& v, std::string_view text_form, std::string_view value_form = {}) {
  json::road_checks::expect_round_trip(v, text_form);
  auto value = json::to_parsed_value(v);
  ASSERT_TRUE(value.has_value());
  std::string sorted = json::content_text(*value);
  if (!value_form.empty()) {
    EXPECT_EQ(sorted, value_form);
  }
  EXPECT_EQ(sorted.size(), text_form.size()) << "member order never changes the length";
  auto from_sorted = json::from_text<T>(sorted);
  ASSERT_TRUE(from_sorted.has_value()) << from_sorted.error().text() << " reading " << sorted;
  EXPECT_TRUE(*from_sorted == v) << sorted;
}

// The refusal of a document on the wire road (text, with a position) and on the page road (the
// document read as a parsed value first, no position).
template <class T>
std::string wire_refusal(std::string_view text) {
  auto r = json::from_text<T>(text);
  if (r) return "(read)";
  return r.error().text();
}

template <class T>
std::string page_refusal(std::string_view text) {
  auto value = json::parsed_value_from_text(text);
  if (!value) return "(not JSON: " + value.error().text() + ")";
  auto r = json::from_parsed_value<T>(*value);
  if (r) return "(read)";
  return r.error().text();
}

template <class T>
std::string content_refusal(std::string_view text) {
  auto content = json::content_from_text(text);
  if (!content) return "(not JSON: " + content.error().text() + ")";
  auto r = json::from_content<T>(*content);
  if (r) return "(read)";
  return r.error().text();
}

// The message alone, without " at line L column C".
inline std::string without_position(const std::string& text) {
  auto at = text.rfind(" at line ");
  return at == std::string::npos ? text : text.substr(0, at);
}

// A text a record must refuse, and the message it is refused with.
struct Refusal {
  std::string text;
  std::string message;
};

// Each text refused with its message on the text road (its position aside) and on the page's.
template <class T>
void expect_refusals(std::initializer_list<Refusal> cases) {
  for (const Refusal& c : cases) {
    EXPECT_EQ(without_position(wire_refusal<T>(c.text)), c.message) << c.text;
    EXPECT_EQ(page_refusal<T>(c.text), c.message) << c.text;
  }
}

}  // namespace velk::core::testing
