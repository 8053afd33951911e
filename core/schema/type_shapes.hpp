// Probes of a field type and of a rule: which keys a desk's request really carried.
#pragma once

#include <string>

namespace velk::core {

// Read from JSON text only, never written; a sharing host reads a request a second time into
// these to tell a member a desk left out from one it sent.
struct FieldTypeShape {
  std::string kind;       // empty when the key is absent
  bool currency = false;  // the key was there, whatever its value (null included)
  bool operator==(const FieldTypeShape&) const = default;
};

struct RuleShape {
  std::string rule;      // empty when the key is absent
  bool several = false;  // the key was there
  bool from = false;     // the key was there
  bool operator==(const RuleShape&) const = default;
};

}  // namespace velk::core
