// Said: a user-facing message as a catalogue key and named text parameters.
#pragma once

#include <map>
#include <string>

#include "core/namespaces.hpp"

namespace velk::core::value {

struct Said {
  std::string key;                            // dotted camelCase with an area prefix: "schema.noSuchField"
  std::map<std::string, std::string> params;  // names in byte order; values are always text

  bool operator==(const Said&) const = default;
};

}  // namespace velk::core::value
