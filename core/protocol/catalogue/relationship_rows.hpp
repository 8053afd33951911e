// The commands of relationships and the rows they relate, one row each, in the columns
// core/protocol/command_columns.hpp names; core/protocol/command_catalogue.hpp joins every area's rows. A file that
// names one of these kinds includes this list, not the whole catalogue, so that a command added to another area
// does not compile it again.
#pragma once

#include "core/data/reading/read_args.hpp"
#include "core/protocol/command_columns.hpp"
#include "core/protocol/command_kind.hpp"
#include "core/relate/relate_args.hpp"

// clang-format off
#define VELK_RELATIONSHIP_COMMANDS(X) \
  VELK_COMMAND(X, list_relationships, number(75), variant(ListRelationships), args(NoArgs), \
               answer(relationships), rights(open_read), notice(none), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(relationships)), handler(handle_list_relationships)) \
  VELK_COMMAND(X, save_relationship, number(76), variant(SaveRelationship), args(SaveRelationshipArgs), \
               answer(relationship), rights(schema_change), notice(schema_changed), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(saveRelationship, relationship)), handler(handle_save_relationship)) \
  VELK_COMMAND(X, delete_relationship, number(77), variant(DeleteRelationship), args(DeleteRelationshipArgs), \
               answer(done), rights(schema_change), notice(schema_changed), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(deleteRelationship, name, take_dependants = false)), handler(handle_delete_relationship)) \
  VELK_COMMAND(X, related_rows, number(78), variant(RelatedRows), args(RelatedRowsArgs), \
               answer(rows), rights(table_read), notice(none), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(relatedRows, relationship, table, id, sort = [], offset = 0, limit = 50)), \
               handler(handle_related_rows))
// clang-format on

namespace velk::core::protocol {
VELK_KINDS(VELK_RELATIONSHIP_COMMANDS)
}  // namespace velk::core::protocol
