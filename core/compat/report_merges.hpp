// Taking back, from a saved report, the settings and crosstab parts an older desk's request left out.
#pragma once

#include <optional>
#include <string>

#include "core/compat/desk_version.hpp"
#include "core/compat/unsent.hpp"
#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/report/report.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::compat {

// Each changes the request layout in place and answers whether the save must be refused; each
// answers no and leaves things as they are when either layout is not a crosstab.
bool merge_crosstab_levels(Layout& layout, const Layout& stored, const Unsent& unsent);
bool merge_crosstab_more(Layout& layout, const Layout& stored);
bool merge_crosstab_options(Layout& layout, const Layout& stored, const Unsent& unsent);

// The report case of older_desk_check for save_report, and the run case for run_report (never a refusal).
velk::Expected<void, CoreError> older_desk_save_report(const Connection& db, Report& report,
                                                       const std::optional<std::string>& rename_from,
                                                       const Unsent& unsent);
velk::Expected<void, CoreError> older_desk_run_report(const Connection& db, Report& report, const Unsent& unsent);

}  // namespace velk::core::compat

namespace velk::core::compat {

// A desk before 1.7.1 saving a crosstab with `more` was shown only three further totals: the
// stored ones beyond those come back unless the desk's list still holds them.
velk::Expected<void, CoreError> restore_crosstab_totals(const Connection& db, Report& report,
                                                        const std::optional<std::string>& rename_from,
                                                        DeskVersion version);
// A 1.7.0 or 1.7.1 desk knows no `every_record`: what its found-set flag meant is settled here.
velk::Expected<void, CoreError> settle_every_record(const Connection& db, Report& report,
                                                    const std::optional<std::string>& rename_from, DeskVersion version,
                                                    const Unsent& unsent);

}  // namespace velk::core::compat
