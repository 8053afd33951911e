// Pinning and unpinning saved reports on the board, which answers the pins of worksheets too.
#pragma once

#include <string_view>

#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/report/report_answers.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::query {

// Refuses a name no readable saved report has exactly; pinning twice keeps one pin. Both answer
// the whole board, and both write the list without the pins that name nothing any more.
velk::Expected<PinBoard, CoreError> pin_saved_report(const Connection& db, std::string_view name);
// A name that is not pinned changes nothing and is no failure.
velk::Expected<PinBoard, CoreError> unpin_saved_report(const Connection& db, std::string_view name);

}  // namespace velk::core::query
