// The JSON form of SortKey as the form records need it, until the row reading records own it.
#pragma once

#include "core/design/sort_key_seam.hpp"
#include "core/json/json.hpp"

namespace velk::core {

constexpr auto describe(json::For<SortKey>) {
  namespace j = json;
  return j::record("SortKey", j::member("field", &SortKey::field),
                   j::member("descending", &SortKey::descending, j::defaulted));
}

}  // namespace velk::core
