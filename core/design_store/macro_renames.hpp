// A macro's new name carried into the steps and forms that run it.
#pragma once

#include <string_view>
#include <vector>

#include "core/db/sqlite/connection.hpp"
#include "core/design/form.hpp"
#include "core/expected.hpp"
#include "core/macro/macro.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::design_store {

// Names equal to the old one byte for byte become the new one; steps inside a variable wrapper
// are renamed where they stand, the wrapper's own test is left alone.
bool rename_macro_in_steps(std::vector<Step>& steps, std::string_view old_name, std::string_view new_name);
// when_opened and when_new, then every button's steps.
bool rename_macro_in_form(Form& form, std::string_view old_name, std::string_view new_name);

// Inside the caller's transaction: the table's stored forms, then its stored macros; only the
// designs that changed are written.
velk::Expected<void, CoreError> rewrite_macro_references(const Connection& db, std::string_view table,
                                                         std::string_view old_name, std::string_view new_name);

}  // namespace velk::core::design_store
