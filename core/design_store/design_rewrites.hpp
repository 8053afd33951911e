// Carrying a form's, grid's, style's or app's new name into every stored design that names it,
// and clearing a deleted grid from the steps that showed it. Each runs inside the caller's
// change, so the save and its rewrites stand or fall together.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/expected.hpp"
#include "core/relate/related.hpp"
#include "core/schema/sql/change_run.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::design_store {

// show_form steps in the forms, certificates and macros of the table; names compared exactly.
velk::Expected<void, CoreError> rewrite_form_name_in_table(ChangeRun& run, std::string_view table,
                                                           std::string_view old_name, std::string_view new_name);

// open_table and show_related steps of every table that reach the form of `table`.
velk::Expected<void, CoreError> rewrite_form_name_across_tables(ChangeRun& run, std::string_view table,
                                                                std::string_view old_name, std::string_view new_name,
                                                                std::span<const Related> relationships);

// The grid of show_form steps in the table's designs, matched as the same name.
velk::Expected<void, CoreError> rewrite_grid_name(ChangeRun& run, std::string_view table, std::string_view old_name,
                                                  std::string_view new_name);

// Steps that showed the grid keep their form and show the plain grid; gives how many changed.
velk::Expected<std::uint64_t, CoreError> forget_deleted_grid(ChangeRun& run, std::string_view table,
                                                             std::string_view grid);

// Items of every form and certificate and every highlight that wear the style; exact names.
velk::Expected<void, CoreError> rewrite_style_name(ChangeRun& run, std::string_view old_name,
                                                   std::string_view new_name);

// The app of open_table steps everywhere, matched after full lower-casing of both.
velk::Expected<void, CoreError> rewrite_app_name(ChangeRun& run, std::string_view old_name, std::string_view new_name);

}  // namespace velk::core::design_store
