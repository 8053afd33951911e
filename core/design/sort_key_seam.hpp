// SortKey for the form records: the row reading records' own where they are in the tree, else a
// stand-in of the same shape and JSON form.
#pragma once

#if __has_include("core/data/sort_key.hpp")
#include "core/data/sort_key.hpp"
#else
#include <string>

#include "core/json/json.hpp"

namespace velk::core {

struct SortKey {
  std::string field;
  bool descending = false;
  bool operator==(const SortKey&) const = default;
};

constexpr auto describe(json::For<SortKey>) {
  namespace j = json;
  return j::record("SortKey", j::member("field", &SortKey::field),
                   j::member("descending", &SortKey::descending, j::defaulted));
}

}  // namespace velk::core
#endif
