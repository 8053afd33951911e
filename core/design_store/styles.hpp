// The database's text styles: checking, listing, saving (with the rewrite of their wearers on a
// rename) and removing them once nothing wears them. Style names are compared byte for byte.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/db/sqlite/connection.hpp"
#include "core/design/style.hpp"
#include "core/expected.hpp"
#include "core/schema/sql/change_run.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::design_store {

inline constexpr int smallest_style_pt = 6;
inline constexpr int largest_style_pt = 96;

// Told the name of each stored style whose definition does not read, and why.
using UnreadableStyle = std::function<void(std::string_view name, std::string_view why)>;

// Trims the name and lowers the colour, or refuses the name, then the size, then the colour.
velk::Expected<Style, CoreError> check_style(const Style& style);

// Ordered by name ignoring ASCII case; one definition that does not read fails the listing,
// which must not pass a damaged style off as absent.
velk::Expected<std::vector<SavedStyle>, CoreError> read_saved_styles(const Connection& db);

// The names of the stored styles, for checks that a worn style exists. A row that does not read
// is passed over and told to `unreadable`, and stays as it is: one damaged row must not stop
// every form save and every highlight.
velk::Expected<std::vector<std::string>, CoreError> existing_style_names(const Connection& db,
                                                                         const UnreadableStyle& unreadable = {});

velk::Expected<bool, CoreError> style_exists(const Connection& db, std::string_view name);

velk::Expected<Style, CoreError> save_style(const Connection& db, const Style& given,
                                            const std::optional<std::string>& rename_from,
                                            const ChangeSettings& settings = {});

// The name exactly as sent; refused while anything wears it; a name without a row is no error.
velk::Expected<void, CoreError> remove_style(const Connection& db, std::string_view name);

}  // namespace velk::core::design_store
