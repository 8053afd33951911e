// The checks a relationship passes before it is stored: a name, fields paired one to one, at most
// eight pairs, fields that exist and types whose values can match.
#pragma once

#include <cstddef>

#include "core/expected.hpp"
#include "core/relate/relationship.hpp"
#include "core/schema/tables/table_def.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::relate {

inline constexpr std::size_t max_join_pairs = 8;

// Nothing when the relationship can be stored, else the refusal of the first problem found.
// The relationship's name comes back trimmed of white space at both ends; nothing else changes.
velk::Expected<void, CoreError> check_relationship(Relationship& relationship, const TableDef& from,
                                                   const TableDef& to);

}  // namespace velk::core::relate
