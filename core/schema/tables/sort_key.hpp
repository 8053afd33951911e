// SortKey: one key of a sort order; records tied on every key go by record id, ascending.
#pragma once

#include <string>

#include "core/json/json.hpp"

namespace velk::core::schema {

struct SortKey {
  std::string field;  // a field ident, compared byte for byte
  bool descending = false;
  bool operator==(const SortKey&) const = default;
};

constexpr auto describe(json::For<SortKey>) {
  return json::record("SortKey", json::member("field", &SortKey::field),
                      json::member("descending", &SortKey::descending, json::defaulted));
}

}  // namespace velk::core::schema
