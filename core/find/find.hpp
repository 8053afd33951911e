// Find, FindRequest and Criterion: which records of one table to work on.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/find/test.hpp"

namespace velk::core {

// The test's two keys ("test", "value") stand in the criterion's own object.
struct Criterion {
  std::string field;                   // a field ident, or "_id"
  std::optional<std::string> via{};      // a relationship of the find's table
  std::optional<std::string> variable{}; // a variable ident ("_var_...")
  std::optional<Test> variable_test{};   // the real test of a stored variable criterion
  Test test = test::Empty{};
  bool operator==(const Criterion&) const = default;
};

// Requests are OR-ed; the criteria of one request are AND-ed; omit requests take records out.
struct FindRequest {
  std::vector<Criterion> criteria{};
  bool omit = false;
  bool operator==(const FindRequest&) const = default;
};

struct Find {
  std::vector<FindRequest> requests{};
  bool operator==(const Find&) const = default;
};

}  // namespace velk::core
