// The database's apps: named, ordered groups of tables. Names are stored trimmed and matched by
// the column's NOCASE rule (ASCII letters folded).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/db/sqlite/connection.hpp"
#include "core/design/app.hpp"
#include "core/expected.hpp"
#include "core/schema/sql/change_run.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::design_store {

inline constexpr std::size_t most_app_tables = 200;

// By position, then name with ASCII letters folded; each app's tables in their order.
velk::Expected<std::vector<App>, CoreError> all_apps(const Connection& db);

// Adds the app, or changes the one of its name (or of `rename_from`); a rename carries the new
// name into the steps that open a table within the app, in the same transaction.
velk::Expected<App, CoreError> save_app(const Connection& db, const App& given,
                                        const std::optional<std::string>& rename_from,
                                        const ChangeSettings& settings = {});

velk::Expected<void, CoreError> delete_app_named(const Connection& db, std::string_view name);

// Every app once, in the new order.
velk::Expected<void, CoreError> reorder_apps_by(const Connection& db, std::span<const std::string> names,
                                                const ChangeSettings& settings = {});

}  // namespace velk::core::design_store
