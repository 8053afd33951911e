// Buffered content: one JSON value held whole, objects as their members in the order they came.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/json/error.hpp"

namespace velk::core::json {

// A tagged record nested in another cannot be read before its tag is known, so its value is read
// into this tree first. Unlike the value tree, a repeated key stays as it stood.
struct Content {
  struct Null {
    bool operator==(const Null&) const = default;
  };
  using Seq = std::vector<Content>;
  using Map = std::vector<std::pair<std::string, Content>>;
  std::variant<Null, bool, std::uint64_t, std::int64_t, double, std::string, Seq, Map> node;

  bool is_null() const { return std::holds_alternative<Null>(node); }
  // What a message says was found here.
  Found found() const;
  bool operator==(const Content&) const = default;
};

// The value tree as buffered content: keys in the tree's order. Cannot fail.
Content content_from_tree(const nlohmann::json& tree);

}  // namespace velk::core::json
