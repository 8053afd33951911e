// Small routines the handlers and the sharing host share: macro usage scans, name order, pairing
// codes, counters, report renames in steps, blank values, file names and the storage-name check.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/db/counter.hpp"
#include "core/design/form.hpp"
#include "core/expected.hpp"
#include "core/macro/macro.hpp"
#include "core/schema/load_table_def.hpp"
#include "core/value/command_error.hpp"
#include "core/value/core_error.hpp"
#include "core/value/value.hpp"

namespace velk::core::engine {

// Whether a step runs the macro: run_macro, for_each_record, run_macro_if (then or otherwise),
// looking through only_if wrappers however deep.
bool step_runs_macro(const Step& step, std::string_view macro);
std::vector<std::string> forms_running_macro(const std::vector<Form>& forms, std::string_view macro);
std::vector<std::string> macros_running_macro(const std::vector<Macro>& macros, std::string_view macro);

// Negative when a sorts before b: lower-cased first, then byte by byte.
int order_names(std::string_view a, std::string_view b);

// The ASCII letters (in capitals) and digits of a typed pairing code.
std::string normalize_code(std::string_view typed);

// first + step * (n - 1), each operation saturating at the 64-bit bounds.
std::int64_t nth_counter_number(std::int64_t first, std::int64_t step, std::uint64_t n);
// The value the n-th numbered record gets in the field when the first gets `first`.
Value nth_counter_value(const Counter& counter, const FieldDef& field, std::int64_t first, std::uint64_t n);

// True when every value is null or a text that is empty after trimming.
bool all_values_blank(const std::vector<Value>& values);

CoreError csv_write_failed(std::string_view path, const std::error_code& error);

// The file name under which a message's original is offered.
std::string original_file_name(std::string_view name, bool outlook);

// Refuses a display name that a formula would read as another field's storage name.
velk::Expected<void, CommandError> check_storage_name(const std::vector<FieldDef>& fields,
                                                      std::string_view renamed_ident,
                                                      std::string_view new_display_name);

}  // namespace velk::core::engine
