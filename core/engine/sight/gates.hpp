// Rights gates: the caller's role, table rights and sight, and the caller's visible definition.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/access/sight.hpp"
#include "core/access/table_rights.hpp"
#include "core/data/writing/row_edit.hpp"
#include "core/engine/sight/command_rights.hpp"
#include "core/engine/state/engine_core.hpp"
#include "core/engine/state/read_place.hpp"
#include "core/expected.hpp"
#include "core/people/devices.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/tables/visible_fields.hpp"
#include "core/value/errors/command_error.hpp"

namespace velk::core::engine {

// The rights class of a command; `table` is set for ReadTable and ChangeTable.
struct CommandClass {
  ClassKind kind = ClassKind::Open;
  std::string table;
  bool operator==(const CommandClass&) const = default;
};

CommandError denied_error(std::string action, Said said);

// The engine's memo where the gates' answers kept in it hold now; none where they may not.
data::ReadMemo* gates_memo(ReadPlace place);

velk::Expected<void, CommandError> check_role_gate(ReadPlace place, std::int64_t user_id, bool full_rights,
                                                   const CommandClass& cls);
// Each edit of a commit against the right its kind needs; the first refused edit answers.
velk::Expected<void, CommandError> check_record_gate(ReadPlace place, std::int64_t user_id, bool full_rights,
                                                     std::string_view table, const std::vector<RowEdit>& edits);
velk::Expected<TableRights, CommandError> caller_table_rights(ReadPlace place, std::int64_t user_id,
                                                              std::string_view table);
// What a sight needs of the file as stored now: a role's record filter compiled over the table's
// definition, the table's summary fields with the tables they summarise over, and the fields each
// of its worked-out fields reads.
SightReaders sight_readers(const Connection& db);

// A signed-in desk's standing before each of its requests, under the engine lock or on a read lane. One that holds is
// kept in the read memo while the file stays unchanged, so a revocation or a removed account (a
// change of the file) is seen by the very next request. A failed reading counts as revoked.
DeskStanding desk_standing(ReadPlace place, std::int64_t device_id, std::int64_t user_id,
                           const std::optional<std::string>& created_at);

velk::Expected<Sight, CommandError> table_rights_for(ReadPlace place, std::int64_t user_id, bool full_rights,
                                                     std::string_view table);
velk::Expected<bool, CommandError> can_read_table(ReadPlace place, std::int64_t user_id, bool full_rights,
                                                  std::string_view table);

// The quoted name a table's records are read from (its view of summary fields, where it has one),
// kept with the table's shape while its design stays as it is.
velk::Expected<std::string, CoreError> records_source(ReadPlace place, std::string_view table);

velk::Expected<TableDef, CommandError> visible_definition(ReadPlace place, const Caller& caller,
                                                          std::string_view table);

velk::Expected<std::vector<FieldDef>, CommandError> hidden_fields_for(ReadPlace place, std::int64_t user_id,
                                                                      bool full_rights, std::string_view table);

// The table's display name, or the ident as given when the definition cannot be read.
std::string table_display_name(ReadPlace place, std::string_view table);

// Whether the table of records is in the file, kept in the memo once found: a record lock asks it
// of the same table at every raise of a shared count.
velk::Expected<bool, CoreError> table_is_there(ReadPlace place, std::string_view table);

}  // namespace velk::core::engine
