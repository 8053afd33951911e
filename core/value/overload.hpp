// Overload: a set of lambdas as one visitor for std::visit.
#pragma once

namespace velk::core {

template <class... F>
struct Overload : F... {
  using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

}  // namespace velk::core
