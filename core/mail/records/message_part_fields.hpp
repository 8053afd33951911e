// The fields of a table that can hold the parts of a filed message.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "core/schema/fields/field_def.hpp"

namespace velk::core::mail {

// In field order, the stored fields (neither calculated nor summaries) other than `ident`.
std::vector<FieldDef> other_stored_fields(std::span<const FieldDef> fields, std::string_view ident);

}  // namespace velk::core::mail
