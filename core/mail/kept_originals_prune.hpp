// Tidying the kept message files once tables stop being message tables.
#pragma once

#include "core/expected.hpp"

#include "core/schema/sql/change_run.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::mail {

// Inside the caller's run: the kept files of tables that are no longer message tables go, then
// the stored bytes no file uses any more. Nothing when the file never kept an original.
velk::Expected<void, CoreError> prune_kept_originals(ChangeRun& run);

}  // namespace velk::core::mail
