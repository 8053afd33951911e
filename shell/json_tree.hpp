// The page's JSON value tree as the shell names it; its text is read and written by core/json.
#pragma once

#include <nlohmann/json.hpp>

#include "core/json/tree.hpp"
#include "core/value/command_error_json.hpp"

namespace velk::shell {

using Json = nlohmann::json;

// An engine refusal as the tree a window command rejects with.
inline Json command_error_tree(const core::CommandError& e) {
  auto tree = core::json::to_tree(e);
  return tree ? std::move(*tree) : Json();
}

}  // namespace velk::shell
