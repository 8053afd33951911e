// Related and Several: a relationship as listed, with names and each side's multiplicity.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/relate/relationship.hpp"

namespace velk::core {

enum class Several : std::uint8_t { one, several };
inline constexpr std::array<std::string_view, 2> several_names{"one", "several"};

// The relationship's own keys stand at the top level of the listing's object.
struct Related {
  Relationship relationship;
  std::string from_table_name;
  std::string to_table_name;
  std::vector<std::string> from_field_names{};
  std::vector<std::string> to_field_names{};
  Several to_many = Several::one;    // to-records one from-record meets
  Several from_many = Several::one;  // from-records one to-record meets
  bool operator==(const Related&) const = default;
};

}  // namespace velk::core
