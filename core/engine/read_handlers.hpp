// The handlers that read a table's records for the page: pages, found ids, a record's place,
// and the two CSV exports.
#pragma once

#include "core/engine/dispatch.hpp"

namespace velk::core::engine {

Answer handle_query_rows(Engine&, const Caller&, const Command&);
Answer handle_found_ids(Engine&, const Caller&, const Command&);
Answer handle_locate_record(Engine&, const Caller&, const Command&);
Answer handle_export_csv(Engine&, const Caller&, const Command&);
Answer handle_export_csv_text(Engine&, const Caller&, const Command&);
Answer handle_read_records(Engine&, const Caller&, const Command&);
Answer handle_ensure_sort_index(Engine&, const Caller&, const Command&);

}  // namespace velk::core::engine
