// SortKey: one key of a sort order; records tied on every key go by record id, ascending.
#pragma once

#include <string>

namespace velk::core {

struct SortKey {
  std::string field;        // a field ident, compared byte for byte
  bool descending = false;
  bool operator==(const SortKey&) const = default;
};

}  // namespace velk::core
