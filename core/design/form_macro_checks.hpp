// What the macros a form runs when it opens and when a new record starts may do, and the
// button lists of forms as the macro checks take them.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "core/design/form.hpp"
#include "core/expected.hpp"
#include "core/macro/macro_checks.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::design {

// The buttons of the forms in order, each labelled with its label as written.
std::vector<StepList> button_lists(std::span<const Form> forms);

velk::Expected<void, CoreError> check_form_macros_exist(const Form& form, const TableMacros& macros,
                                                        std::string_view table_name);
// The opening macro may not show the form again; the new-record macro may not start another.
velk::Expected<void, CoreError> check_form_macro_repeats(const Form& form, const TableMacros& macros);
// Neither may run a macro on every record found.
velk::Expected<void, CoreError> check_form_macro_loops(const Form& form, const TableMacros& macros);
// Neither may leave the form through find_again or open_table.
velk::Expected<void, CoreError> check_form_macro_leaves(const Form& form, const TableMacros& macros);

}  // namespace velk::core::design
