// Relationship and Side: a named join between two tables on pairs of fields.
#pragma once

#include <string>
#include <vector>

namespace velk::core {

struct Side {
  std::string table;                // table ident
  std::vector<std::string> fields{};  // field idents in pair order
  bool operator==(const Side&) const = default;
};

struct Relationship {
  std::string name;
  Side from;
  Side to;
  bool operator==(const Relationship&) const = default;
};

}  // namespace velk::core
