// Test helpers: JSON values built in place from brace lists, and parsed values to look into and
// compare, read as a test expects them (a missing member reads as null).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/json/parsed_value.hpp"

namespace velk::core::json::road_checks {

// A parsed value to look into: a missing member or item reads as null.
class Read {
 public:
  Read() = default;
  explicit Read(Content c) : value_(std::move(c)) {}

  Read operator[](std::string_view key) const {
    const Content* member = member_of(value_, key);
    return member != nullptr ? Read(*member) : Read();
  }
  Read operator[](std::size_t index) const {
    const auto* seq = std::get_if<Content::Seq>(&value_.node);
    return seq != nullptr && index < seq->size() ? Read((*seq)[index]) : Read();
  }
  Read operator[](int index) const { return (*this)[static_cast<std::size_t>(index)]; }

  bool is_null() const { return value_.is_null(); }
  bool is_object() const { return std::holds_alternative<Content::Map>(value_.node); }
  bool is_array() const { return std::holds_alternative<Content::Seq>(value_.node); }
  bool is_string() const { return std::holds_alternative<std::string>(value_.node); }
  bool is_boolean() const { return std::holds_alternative<bool>(value_.node); }
  bool is_number_integer() const {
    return std::holds_alternative<std::uint64_t>(value_.node) || std::holds_alternative<std::int64_t>(value_.node);
  }
  bool is_number() const { return is_number_integer() || std::holds_alternative<double>(value_.node); }
  bool contains(std::string_view key) const { return member_of(value_, key) != nullptr; }
  // Members of an object or items of an array; 0 for anything else.
  std::size_t size() const {
    if (const auto* map = std::get_if<Content::Map>(&value_.node)) return map->size();
    if (const auto* seq = std::get_if<Content::Seq>(&value_.node)) return seq->size();
    return 0;
  }
  bool empty() const { return size() == 0; }
  // The value read as T; `fallback` when it is null or does not read as T.
  template <class T>
  T as_or(T fallback) const {
    if (value_.is_null()) return fallback;
    auto read = from_content<T>(value_);
    return read ? std::move(*read) : fallback;
  }
  template <class T>
  T as() const {
    return as_or<T>(T{});
  }
  // The text of a string; empty for anything else.
  std::string str() const {
    const auto* s = std::get_if<std::string>(&value_.node);
    return s != nullptr ? *s : std::string();
  }
  // A whole number at or above zero; 0 for anything else.
  std::uint64_t whole() const {
    if (const auto* u = std::get_if<std::uint64_t>(&value_.node)) return *u;
    if (const auto* i = std::get_if<std::int64_t>(&value_.node); i != nullptr && *i >= 0)
      return static_cast<std::uint64_t>(*i);
    return 0;
  }
  // The items of an array; none for anything else.
  std::vector<Read> items() const {
    std::vector<Read> out;
    if (const auto* seq = std::get_if<Content::Seq>(&value_.node)) {
      for (const Content& item : *seq) out.emplace_back(item);
    }
    return out;
  }
  // The members of an object in their order; none for anything else.
  std::vector<std::pair<std::string, Read>> members() const {
    std::vector<std::pair<std::string, Read>> out;
    if (const auto* map = std::get_if<Content::Map>(&value_.node)) {
      for (const ContentMember& m : *map) out.emplace_back(m.first, Read(m.second));
    }
    return out;
  }
  // The compact text, keys in the value's order (byte order for a parsed value).
  std::string text() const { return content_text(value_); }
  const Content& content() const { return value_; }

  // Equal values; numbers compare by what they are, whatever kind of number holds them (1 == 1.0).
  friend bool operator==(const Read& a, const Read& b) { return same(a.value_, b.value_); }
  friend bool operator==(const Read& a, std::nullptr_t) { return a.is_null(); }
  friend bool operator==(const Read& a, bool b) {
    const auto* v = std::get_if<bool>(&a.value_.node);
    return v != nullptr && *v == b;
  }
  friend bool operator==(const Read& a, const char* s) { return a.is_string() && a.str() == s; }
  friend bool operator==(const Read& a, const std::string& s) { return a.is_string() && a.str() == s; }
  friend bool operator==(const Read& a, std::string_view s) { return a.is_string() && a.str() == s; }
  template <class N>
    requires(std::is_arithmetic_v<N> && !std::is_same_v<N, bool>)
  friend bool operator==(const Read& a, N n) {
    if (const auto* u = std::get_if<std::uint64_t>(&a.value_.node)) {
      if constexpr (std::is_floating_point_v<N>)
        return static_cast<N>(*u) == n;
      else
        return n >= 0 && *u == static_cast<std::uint64_t>(n);
    }
    if (const auto* i = std::get_if<std::int64_t>(&a.value_.node)) {
      if constexpr (std::is_floating_point_v<N>)
        return static_cast<N>(*i) == n;
      else
        return *i == static_cast<std::int64_t>(n);
    }
    if (const auto* d = std::get_if<double>(&a.value_.node)) return *d == static_cast<double>(n);
    return false;
  }
  friend void PrintTo(const Read& r, std::ostream* os) { *os << r.text(); }
  friend std::ostream& operator<<(std::ostream& os, const Read& r) { return os << r.text(); }

 private:
  static std::optional<double> number(const Content& c) {
    if (const auto* u = std::get_if<std::uint64_t>(&c.node)) return static_cast<double>(*u);
    if (const auto* i = std::get_if<std::int64_t>(&c.node)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&c.node)) return *d;
    return std::nullopt;
  }
  static bool same(const Content& a, const Content& b) {
    const bool a_double = std::holds_alternative<double>(a.node);
    const bool b_double = std::holds_alternative<double>(b.node);
    if (a_double != b_double) {
      const auto x = number(a);
      const auto y = number(b);
      return x && y && *x == *y;
    }
    const auto* as = std::get_if<Content::Seq>(&a.node);
    const auto* bs = std::get_if<Content::Seq>(&b.node);
    if (as != nullptr && bs != nullptr) {
      if (as->size() != bs->size()) return false;
      for (std::size_t i = 0; i < as->size(); ++i) {
        if (!same((*as)[i], (*bs)[i])) return false;
      }
      return true;
    }
    const auto* am = std::get_if<Content::Map>(&a.node);
    const auto* bm = std::get_if<Content::Map>(&b.node);
    if (am != nullptr && bm != nullptr) {
      if (am->size() != bm->size()) return false;
      for (std::size_t i = 0; i < am->size(); ++i) {
        if ((*am)[i].first != (*bm)[i].first || !same((*am)[i].second, (*bm)[i].second)) return false;
      }
      return true;
    }
    return a == b;
  }

  Content value_;
};

// A JSON value built in place: {{"path", p}, {"options", Arg::object()}} is an object, keys in the
// order given; Arg::list({...}) an array.
class Arg {
 public:
  Arg() : value_{Content::Map{}} {}
  Arg(std::nullptr_t) {}
  Arg(bool b) : value_{b} {}
  Arg(int n) : value_{static_cast<std::int64_t>(n)} {}
  Arg(std::int64_t n) : value_{n} {}
  Arg(std::uint64_t n) : value_{n} {}
  Arg(double d) : value_{d} {}
  Arg(const char* s) : value_{std::string(s)} {}
  Arg(std::string s) : value_{std::move(s)} {}
  Arg(std::string_view s) : value_{std::string(s)} {}
  Arg(Content c) : value_(std::move(c)) {}
  Arg(const Read& r) : value_(r.content()) {}
  Arg(const std::vector<std::string>& texts) {
    Content::Seq seq;
    for (const std::string& t : texts) seq.push_back(Content{t});
    value_ = Content{std::move(seq)};
  }
  Arg(std::initializer_list<std::pair<std::string_view, Arg>> members) {
    Content::Map map;
    for (const auto& [key, value] : members) map.push_back({std::string(key), value.value_});
    value_ = Content{std::move(map)};
  }

  static Arg object() { return Arg(); }
  static Arg list(std::initializer_list<Arg> items = {}) {
    Content::Seq seq;
    for (const Arg& item : items) seq.push_back(item.value_);
    return Arg(Content{std::move(seq)});
  }

  const Content& content() const { return value_; }
  std::string text() const { return content_text(value_); }

 private:
  Content value_;
};

// A JSON text read as a parsed value (keys in byte order), to compare with a reply's value.
inline Read parsed(std::string_view text) {
  auto value = parsed_value_from_text(text);
  return value ? Read(std::move(*value)) : Read(Content{"not JSON: " + std::string(text)});
}

// A value built in place as the parsed value it reads as, to compare with a reply's value.
inline Read settled(const Arg& value) { return parsed(value.text()); }

}  // namespace velk::core::json::road_checks
