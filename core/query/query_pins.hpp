// The pin board: the names of pinned reports and worksheets, kept as JSON lists in _sys_meta.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/report/report_answers.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::query {

inline constexpr std::string_view report_pin_key = "pinned_reports";
inline constexpr std::string_view query_pin_key = "pinned_queries";

// The stored list as it is; a missing value, or one that is not a list of texts, is an empty list.
velk::Expected<std::vector<std::string>, CoreError> read_pin_list(const Connection& db, std::string_view key);
velk::Expected<void, CoreError> write_pin_list(const Connection& db, std::string_view key,
                                               const std::vector<std::string>& names);

// Every entry equal to `from` becomes `to`; written only when something changed.
velk::Expected<void, CoreError> rename_stored_pin(const Connection& db, std::string_view key, std::string_view from,
                                                  std::string_view to);
// Every entry equal to the name goes; written only when something changed.
velk::Expected<void, CoreError> drop_stored_pin(const Connection& db, std::string_view key, std::string_view name);

// The pins that still name a saved report or worksheet, in pin order.
velk::Expected<PinBoard, CoreError> read_pin_board(const Connection& db);

// Pinning refuses a name no saved worksheet has; unpinning a name not pinned changes nothing.
velk::Expected<PinBoard, CoreError> pin_saved_query(const Connection& db, std::string_view name);
velk::Expected<PinBoard, CoreError> unpin_saved_query(const Connection& db, std::string_view name);

}  // namespace velk::core::query
