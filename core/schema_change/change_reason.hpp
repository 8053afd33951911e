// The reason a change of a field's type names: another field it would touch.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "core/schema/fields/change_use.hpp"
#include "core/schema/fields/field_def.hpp"
#include "core/schema/names/identifier.hpp"

namespace velk::core::schema_change {

// The first ident other than `pass_over`, named by its field's display name (or the ident
// itself) between single quotes, with change.named; nothing when every ident is `pass_over`.
std::optional<ChangeUse> named_change_reason(std::span<const Identifier> idents, std::string_view pass_over,
                                             std::span<const FieldDef> fields);

}  // namespace velk::core::schema_change
