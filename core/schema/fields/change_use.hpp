// ChangeUse: one place that reads a field and would not stand a change to it.
#pragma once

#include <string>
#include <vector>

#include "core/value/said/said.hpp"
#include "core/value/said/said_build.hpp"

namespace velk::core::schema {

struct ChangeUse {
  std::string text;  // English wording
  Said said;
  bool operator==(const ChangeUse&) const = default;
};

// The uses as the items of a numbered list of a message.
inline std::vector<SaidItem> said_items(const std::vector<ChangeUse>& uses) {
  std::vector<SaidItem> items;
  items.reserve(uses.size());
  for (const ChangeUse& use : uses) items.push_back(SaidItem{use.text, use.said});
  return items;
}

// The uses' texts joined by ", ".
inline std::string joined_texts(const std::vector<ChangeUse>& uses) {
  std::string out;
  for (const ChangeUse& use : uses) {
    if (!out.empty()) out += ", ";
    out += use.text;
  }
  return out;
}

}  // namespace velk::core::schema
