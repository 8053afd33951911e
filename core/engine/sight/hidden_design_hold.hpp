// Saved finds, worksheets, forms, grids and macros that read a field the caller's role hides, held
// as reports are: the caller may not save over, rename or delete a stored one, since the parts they
// cannot see would be gone for everyone. Said as such, never as a field that has left the table.
// A find or worksheet of their own on a hidden field is held so too; a form or macro of their own
// is refused as naming a field that is not there (own_field_sight.hpp). A grid saved over keeps
// the columns the caller cannot see where they stood, so only its deletion is held.
#pragma once

#include <string_view>
#include <vector>

#include "core/engine/state/engine_core.hpp"
#include "core/expected.hpp"
#include "core/find/find.hpp"
#include "core/query/query.hpp"
#include "core/schema/fields/field_def.hpp"
#include "core/value/errors/command_error.hpp"

namespace velk::core::engine {

// Whether a criterion of the find's own table tests one of these fields.
bool find_tests_hidden(const Find& find, const std::vector<FieldDef>& hidden);

// A find the caller saves under `name` (on `table`), and the stored one it replaces or renames.
velk::Expected<void, CommandError> check_find_kept(Engine& engine, const Caller& caller, std::string_view table,
                                                   std::string_view name, const Find* given);
// A worksheet the caller saves, and the stored one of `name` it replaces, renames or deletes.
velk::Expected<void, CommandError> check_query_kept(Engine& engine, const Caller& caller, std::string_view name,
                                                    const Query* given);
// The stored form, grid or macro of `name` on `table` the caller saves over, renames or deletes.
velk::Expected<void, CommandError> check_form_kept(Engine& engine, const Caller& caller, std::string_view table,
                                                   std::string_view name);
velk::Expected<void, CommandError> check_grid_kept(Engine& engine, const Caller& caller, std::string_view table,
                                                   std::string_view name);
velk::Expected<void, CommandError> check_macro_kept(Engine& engine, const Caller& caller, std::string_view table,
                                                    std::string_view name);

}  // namespace velk::core::engine
