// The JSON form of a user message: {"key":..,"params":{..}}, parameters in name order, all texts.
#pragma once

#include "core/json/json.hpp"
#include "core/value/said/said.hpp"

namespace velk::core::value {

// `params` may be left out (and left off the array form): no parameters.
constexpr auto describe(json::For<Said>) {
  return json::record("Said", json::member("key", &Said::key), json::member("params", &Said::params, json::defaulted));
}

}  // namespace velk::core::value
