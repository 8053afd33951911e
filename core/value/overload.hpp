// Overload: a set of lambdas as one visitor for std::visit.
#pragma once

#include "core/namespaces.hpp"

namespace velk::core::value {

template <class... F>
struct Overload : F... {
  using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

}  // namespace velk::core::value
