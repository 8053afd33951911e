// Test helpers: one record read on every road it travels, and its text and byte count checked.
#pragma once

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "core/json/args_record_testing.hpp"
#include "core/json/json.hpp"
#include "core/json/parsed_value.hpp"

namespace velk::core::json::road_checks {

// The record read from JSON text and from the same text held as buffered content.
template <class T>
Result<T> via_text(std::string_view text) {
  return from_text<T>(text);
}
template <class T>
Result<T> via_content(std::string_view text) {
  Result<Content> held = content_from_text(text);
  if (!held) return std::unexpected(held.error());
  return from_content<T>(*held);
}

// The page's road: the text read as a parsed value first (the later of two equal keys wins).
template <class T>
Result<T> via_parsed(std::string_view text) {
  Result<Content> value = parsed_value_from_text(text);
  if (!value) return std::unexpected(value.error());
  return from_parsed_value<T>(*value);
}

// Whether an object anywhere in `c` gives one key twice: a parsed value keeps only the later one.
inline bool has_repeated_key(const Content& c) {
  if (const auto* seq = std::get_if<Content::Seq>(&c.node)) {
    for (const Content& e : *seq) {
      if (has_repeated_key(e)) return true;
    }
  } else if (const auto* map = std::get_if<Content::Map>(&c.node)) {
    for (std::size_t i = 0; i < map->size(); ++i) {
      if (has_repeated_key((*map)[i].second)) return true;
      for (std::size_t j = 0; j < i; ++j) {
        if ((*map)[j].first == (*map)[i].first) return true;
      }
    }
  }
  return false;
}

inline bool has_repeated_key(std::string_view text) {
  Result<Content> held = content_from_text(text);
  return held && has_repeated_key(*held);
}

// The message of a failed read, without its position; "read" when the read did not fail.
template <class T>
std::string refusal(const Result<T>& r) {
  return r ? std::string("read") : r.error().message;
}

// The writer gives exactly `text`, the count equals its length, and every road reads it back.
template <class T>
void expect_round_trip(const T& value, std::string_view text) {
  SCOPED_TRACE(std::string(text));
  EXPECT_EQ(to_text(value), text);
  EXPECT_EQ(byte_count(value), text.size());
  Result<T> t = via_text<T>(text);
  ASSERT_TRUE(t.has_value()) << t.error().text();
  EXPECT_EQ(*t, value);
  Result<T> c = via_content<T>(text);
  ASSERT_TRUE(c.has_value()) << c.error().text();
  EXPECT_EQ(*c, value);
  Result<T> v = via_parsed<T>(text);
  ASSERT_TRUE(v.has_value()) << v.error().text();
  EXPECT_EQ(*v, value);
  // Made a parsed value, the record is the value its text reads as.
  Result<Content> made = to_parsed_value(value);
  ASSERT_TRUE(made.has_value()) << made.error().text();
  EXPECT_EQ(*made, *parsed_value_from_text(text));
}

// `input` reads on both roads as the record that the writer gives as `written`.
template <class T>
void expect_reads_as(std::string_view input, std::string_view written) {
  SCOPED_TRACE(std::string(input));
  Result<T> t = via_text<T>(input);
  ASSERT_TRUE(t.has_value()) << t.error().text();
  EXPECT_EQ(to_text(*t), written);
  Result<T> c = via_content<T>(input);
  ASSERT_TRUE(c.has_value()) << c.error().text();
  EXPECT_EQ(*c, *t);
  Result<T> v = via_parsed<T>(input);
  ASSERT_TRUE(v.has_value()) << v.error().text();
  EXPECT_EQ(*v, *t);
}

// The roads that keep a repeated key (JSON text, buffered content) refuse `input` with `message`.
template <class T>
void expect_refused_held(std::string_view input, std::string_view message) {
  SCOPED_TRACE(std::string(input));
  EXPECT_EQ(refusal(via_text<T>(input)), message);
  EXPECT_EQ(refusal(via_content<T>(input)), message);
}

// Every road refuses `input` with `message`; where it gives a key twice, the parsed value has kept
// the later one and never refuses for the repetition.
template <class T>
void expect_refused(std::string_view input, std::string_view message) {
  expect_refused_held<T>(input, message);
  SCOPED_TRACE(std::string(input));
  if (has_repeated_key(input)) {
    EXPECT_NE(refusal(via_parsed<T>(input)), message);
  } else {
    EXPECT_EQ(refusal(via_parsed<T>(input)), message);
  }
}

// The same for a command's argument record.
template <class T>
Result<T> args_via_content(std::string_view text, std::string_view variant) {
  Result<Content> held = content_from_text(text);
  if (!held) return std::unexpected(held.error());
  return args_from_content<T>(*held, variant);
}

template <class T>
Result<T> args_via_parsed(std::string_view text, std::string_view variant) {
  Result<Content> value = parsed_value_from_text(text);
  if (!value) return std::unexpected(value.error());
  Failure failure;
  T out{};
  if (!read_variant_content(ContentRoad{&*value, &failure, 0, true}, out, "Command", variant)) {
    return std::unexpected(std::move(failure.error));
  }
  return out;
}

template <class T>
void expect_args_round_trip(const T& value, std::string_view text, std::string_view variant) {
  SCOPED_TRACE(std::string(text));
  EXPECT_EQ(to_text(value), text);
  EXPECT_EQ(byte_count(value), text.size());
  Result<T> t = args_from_text<T>(text, variant);
  ASSERT_TRUE(t.has_value()) << t.error().text();
  EXPECT_EQ(*t, value);
  Result<T> c = args_via_content<T>(text, variant);
  ASSERT_TRUE(c.has_value()) << c.error().text();
  EXPECT_EQ(*c, value);
  Result<T> v = args_via_parsed<T>(text, variant);
  ASSERT_TRUE(v.has_value()) << v.error().text();
  EXPECT_EQ(*v, value);
}

template <class T>
void expect_args_refused_held(std::string_view input, std::string_view variant, std::string_view message) {
  SCOPED_TRACE(std::string(input));
  EXPECT_EQ(refusal(args_from_text<T>(input, variant)), message);
  EXPECT_EQ(refusal(args_via_content<T>(input, variant)), message);
}

template <class T>
void expect_args_refused(std::string_view input, std::string_view variant, std::string_view message) {
  expect_args_refused_held<T>(input, variant, message);
  SCOPED_TRACE(std::string(input));
  if (has_repeated_key(input)) {
    EXPECT_NE(refusal(args_via_parsed<T>(input, variant)), message);
  } else {
    EXPECT_EQ(refusal(args_via_parsed<T>(input, variant)), message);
  }
}

}  // namespace velk::core::json::road_checks
