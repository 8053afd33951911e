// The index kept on the key fields of a relationship side, so that following a join is a lookup.
#pragma once

#include <string>

#include "core/db/sqlite/connection.hpp"
#include "core/relate/relationship.hpp"

namespace velk::core::relate {

// "idx_" + table + "_" + the key fields joined by "_" + "_join", unquoted.
std::string join_index_name(const Side& side);

// Makes sure an index serves the side's keys; an existing plain index that leads with them in
// binary order is used as it is. The index only speeds things up, so nothing here ever fails:
// a read-only file or a vanished table leaves the schema as it was.
void ensure_join_index(const Connection& db, const Side& side);

// Drops the side's join index once no stored relationship has the side any more; like the
// creation it never fails. A relationship list that cannot be read counts as empty.
void drop_join_index_if_unused(const Connection& db, const Side& side);

}  // namespace velk::core::relate
