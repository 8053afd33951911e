// An element of a list at a position its caller took from that same list.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <span>

#include "core/namespaces.hpp"

namespace velk::core::report {

// The crosstab's positions come from its own lists; one past them is a broken caller, and stopping
// is better than reading past the end.
template <class T>
const T& checked(std::span<const T> list, std::size_t at) {
  if (at >= list.size()) std::abort();
  return list[at];
}

}  // namespace velk::core::report
