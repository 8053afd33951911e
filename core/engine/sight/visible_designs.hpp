// The saved reports, saved queries and pin board cut down to what a caller may read, and the
// table a stored report or query names.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine/sight/command_rights.hpp"
#include "core/engine/state/engine_core.hpp"
#include "core/expected.hpp"
#include "core/protocol/response.hpp"
#include "core/query/query.hpp"
#include "core/report/report_answers.hpp"
#include "core/value/errors/command_error.hpp"

namespace velk::core::engine {

// The designs whose table the caller may read, in stored order; a full-rights caller reads no rights.
velk::Expected<std::vector<SavedReport>, CommandError> visible_reports(Engine& engine, std::int64_t user_id,
                                                                       bool full_rights);
velk::Expected<std::vector<SavedQuery>, CommandError> visible_queries(Engine& engine, std::int64_t user_id,
                                                                      bool full_rights);

// The saved queries, each stored one that does not read left out and written to the journal.
velk::Expected<std::vector<SavedQuery>, CoreError> journalled_queries(Engine& engine);

// The idents of the tables the caller may read; none (every table) for a full-rights caller.
velk::Expected<std::optional<std::set<std::string>>, CommandError> readable_tables(Engine& engine, std::int64_t user_id,
                                                                                   bool full_rights);

// The `pins` answer: the board as given for full rights, else only the pins of visible designs.
velk::Expected<Response, CommandError> pins_answer(Engine& engine, std::int64_t user_id, bool full_rights,
                                                   PinBoard board);

// The table of the stored design whose name equals the trimmed name exactly, none when none does.
velk::Expected<std::optional<std::string>, CommandError> saved_report_table(Engine& engine, std::string_view name);
velk::Expected<std::optional<std::string>, CommandError> saved_query_table(Engine& engine, std::string_view name);

// The gate of a class on the table a stored design names; no such design, no gate, and the
// operation decides what follows.
velk::Expected<void, CommandError> stored_design_gate(Engine& engine, const Caller& caller, ClassKind kind,
                                                      velk::Expected<std::optional<std::string>, CommandError> table);

// A board read or changed, as the caller may see it.
velk::Expected<Response, CommandError> pins_for(Engine& engine, const Caller& caller,
                                                velk::Expected<PinBoard, CoreError> board);

}  // namespace velk::core::engine
