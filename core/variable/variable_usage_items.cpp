// The listed items that name the users of a variable in the refusals to delete or retype it.
#include "core/variable/variable_usage_items.hpp"

#include <fmt/format.h>

namespace velk::core::variable {

std::vector<SaidItem> variable_usage_items(const VariableUsage& usage) {
  std::vector<SaidItem> items;
  items.reserve(usage.buttons.size() + usage.macros.size() + usage.finds.size());
  for (const ButtonUse& b : usage.buttons) {
    items.push_back({fmt::format("the button '{}' on the form '{}'", b.label, b.form),
                     said("variable.usedByButton", {{"label", b.label}, {"form", b.form}})});
  }
  for (const std::string& name : usage.macros) {
    items.push_back({fmt::format("the macro '{}'", name), said("variable.usedByMacro", {{"name", name}})});
  }
  for (const std::string& name : usage.finds) {
    items.push_back({fmt::format("the saved find '{}'", name), said("variable.usedByFind", {{"name", name}})});
  }
  return items;
}

}  // namespace velk::core::variable
