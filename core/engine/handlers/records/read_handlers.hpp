// The handlers that read a table's records for the page: pages, found ids, a record's place,
// and the two CSV exports.
#pragma once

#include "core/access/caller.hpp"
#include "core/engine/basics/answer.hpp"
#include "core/engine/state/engine_core.hpp"
#include "core/engine/state/read_place.hpp"
#include "core/protocol/command.hpp"

namespace velk::core::engine {

Answer handle_query_rows(Engine&, const Caller&, const Command&);
Answer handle_found_ids(Engine&, const Caller&, const Command&);
Answer handle_locate_record(Engine&, const Caller&, const Command&);
Answer handle_export_csv(Engine&, const Caller&, const Command&);
Answer handle_export_csv_text(Engine&, const Caller&, const Command&);
Answer handle_read_records(Engine&, const Caller&, const Command&);
Answer handle_ensure_sort_index(Engine&, const Caller&, const Command&);

// A page, found ids and a record's place read at a place of their own (a read lane's), whole:
// with no lock to let go there is nothing to wait for aside.
Answer rows_at(ReadPlace place, const Caller& caller, const Command& c);
Answer found_ids_at(ReadPlace place, const Caller& caller, const Command& c);
Answer located_at(ReadPlace place, const Caller& caller, const Command& c);

}  // namespace velk::core::engine
