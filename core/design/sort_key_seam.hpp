// SortKey as the form records need it, until the row reading records own it.
#pragma once

#include <string>

namespace velk::core {

struct SortKey {
  std::string field;
  bool descending = false;
  bool operator==(const SortKey&) const = default;
};

}  // namespace velk::core
