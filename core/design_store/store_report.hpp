// Saving and deleting reports: every check first, then one transaction that writes the row and,
// for a rename, the pins and the designs that name the report.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/report/report.hpp"
#include "core/schema/sql/change_run.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::design_store {

// Gives the report as stored: trimmed name, clamped margin and widths, tidied crosstab. A folder
// or rename_from of white space only counts as none. Report names are compared byte for byte.
velk::Expected<Report, CoreError> store_report_definition(const Connection& db, const Report& given,
                                                          const std::optional<std::string>& folder,
                                                          const std::optional<std::string>& rename_from,
                                                          const ChangeSettings& settings = {});

// The row of that exact name goes and its pin with it, in the caller's run; no such row is no error.
velk::Expected<void, CoreError> delete_saved_report(ChangeRun& run, std::string_view name);
// The same in a transaction of its own.
velk::Expected<void, CoreError> delete_saved_report(const Connection& db, std::string_view name,
                                                    const ChangeSettings& settings = {});

// Pins, and the preview, print and web page steps of forms, certificates and macros, follow a rename.
velk::Expected<void, CoreError> rename_report_in_designs(ChangeRun& run, std::string_view old_name,
                                                         std::string_view new_name);

}  // namespace velk::core::design_store
