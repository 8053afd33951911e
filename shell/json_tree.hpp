// The page's JSON value tree as the shell names it; its text is read and written by core/json's tree road.
#pragma once

#include <nlohmann/json.hpp>

#include "core/json/tree.hpp"

namespace velk::shell {

using Json = nlohmann::json;

}  // namespace velk::shell
