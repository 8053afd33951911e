// Relationship and Side: a named join between two tables on pairs of fields.
#pragma once

#include <string>
#include <vector>
#include "core/json/json.hpp"
#include "core/json/strict_names.hpp"

namespace velk::core::relate {

struct Side {
  std::string table;                  // table ident
  std::vector<std::string> fields{};  // field idents in pair order
  bool operator==(const Side&) const = default;
};

struct Relationship {
  std::string name;
  Side from;
  Side to;
  bool operator==(const Relationship&) const = default;
};

constexpr auto describe(json::For<Side>) {
  namespace j = json;
  return j::record("Side", j::member("table", &Side::table), j::member("fields", &Side::fields));
}

constexpr auto describe(json::For<Relationship>) {
  namespace j = json;
  return j::record("Relationship", j::member("name", &Relationship::name), j::member("from", &Relationship::from),
                   j::member("to", &Relationship::to));
}

}  // namespace velk::core::relate
