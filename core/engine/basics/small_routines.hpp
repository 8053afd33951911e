// Small routines the handlers and the sharing host share: macro usage scans, name order, pairing
// codes, counters, report renames in steps, blank values, file names and the storage-name check.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/db/system_tables/counter.hpp"
#include "core/design/form.hpp"
#include "core/expected.hpp"
#include "core/macro/macro.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/value/errors/command_error.hpp"
#include "core/value/errors/core_error.hpp"
#include "core/value/value.hpp"

namespace velk::core::engine {

// The forms and the other macros whose steps run the macro (steps_call_macro), each once.
std::vector<std::string> forms_running_macro(const std::vector<Form>& forms, std::string_view macro);
std::vector<std::string> macros_running_macro(const std::vector<Macro>& macros, std::string_view macro);

// The ASCII letters (in capitals) and digits of a typed pairing code.
std::string normalize_code(std::string_view typed);

// The file name under which a message's original is offered.
std::string original_file_name(std::string_view name, bool outlook);

// Refuses a display name that a formula would read as another field's storage name.
velk::Expected<void, CommandError> check_storage_name(const std::vector<FieldDef>& fields,
                                                      std::string_view renamed_ident,
                                                      std::string_view new_display_name);

}  // namespace velk::core::engine
