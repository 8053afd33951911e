// Buffered content: one JSON value held whole, objects as their members in the order they came.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/json/error.hpp"

namespace velk::core::json {

// A tagged record nested in another cannot be read before its tag is known, so its value is read
// into this tree first. Unlike the value tree, a repeated key stays as it stood.
struct ContentMember;

struct Content {
  struct Null {
    bool operator==(const Null&) const = default;
  };
  using Seq = std::vector<Content>;
  using Map = std::vector<ContentMember>;
  std::variant<Null, bool, std::uint64_t, std::int64_t, double, std::string, Seq, Map> node;

  bool is_null() const { return std::holds_alternative<Null>(node); }
  // What a message says was found here.
  Found found() const;
  bool operator==(const Content&) const;
};

// One member of a held object, keys as they came.
struct ContentMember {
  std::string first;
  Content second;
  bool operator==(const ContentMember&) const = default;
};

inline bool Content::operator==(const Content& o) const { return node == o.node; }

// Makes held content a parsed value: every object's keys in byte order, and of two equal keys
// only the later one's value kept.
void settle_parsed(Content& content);

}  // namespace velk::core::json
