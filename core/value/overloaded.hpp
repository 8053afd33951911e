// One visitor made of several lambdas, one per alternative, for std::visit: a variant that gains an
// alternative fails to compile at every visit that does not handle it.
#pragma once

namespace velk::core::value {

template <class... Lambdas>
struct Overloaded : Lambdas... {
  using Lambdas::operator()...;
};

}  // namespace velk::core::value
