// The reason a change of a field's type names: another field it would touch.
#include "core/schema_change/change_reason.hpp"

#include <fmt/format.h>

#include "core/schema/names/name_lookups.hpp"

namespace velk::core::schema_change {

std::optional<ChangeUse> named_change_reason(std::span<const Identifier> idents, std::string_view pass_over,
                                             std::span<const FieldDef> fields) {
  for (const Identifier& ident : idents) {
    if (ident == pass_over) continue;
    const std::string name = display_name_of(ident, fields);
    return ChangeUse{fmt::format("'{}'", name), said("change.named", {{"field", name}})};
  }
  return std::nullopt;
}

}  // namespace velk::core::schema_change
