// The commands of relationships and the rows they relate, one row each, in the columns
// core/protocol/command_catalogue.hpp tells; it joins every area's rows. A file that names one of these kinds
// includes this list, not the whole catalogue, so that a command added to another area does not compile it
// again.
#pragma once

#include "core/data/reading/read_args.hpp"
#include "core/protocol/command_kind.hpp"
#include "core/relate/relate_args.hpp"

// clang-format off
#define VELK_RELATIONSHIP_COMMANDS(X) \
  X(list_relationships, 75, ListRelationships, NoArgs, relationships, open_read, none, v1_4_1, none, none, none, none, call(relationships), handle_list_relationships) \
  X(save_relationship, 76, SaveRelationship, SaveRelationshipArgs, relationship, schema_change, schema_changed, v1_4_1, none, none, none, none, call(saveRelationship, relationship), handle_save_relationship) \
  X(delete_relationship, 77, DeleteRelationship, DeleteRelationshipArgs, done, schema_change, schema_changed, v1_4_1, none, none, none, none, call(deleteRelationship, name, take_dependants = false), handle_delete_relationship) \
  X(related_rows, 78, RelatedRows, RelatedRowsArgs, rows, table_read, none, v1_4_1, none, none, none, none, call(relatedRows, relationship, table, id, sort = [], offset = 0, limit = 50), handle_related_rows)
// clang-format on

namespace velk::core::protocol {
VELK_KINDS(VELK_RELATIONSHIP_COMMANDS)
}  // namespace velk::core::protocol
