// Share-on-open: a database may ask to be shared as soon as it is opened, in this place on this
// computer only, so a copy taken elsewhere never starts sharing by itself.
#pragma once

#include <string>
#include <string_view>

#include "core/db/files/database.hpp"
#include "core/expected.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::db {

// Whether sharing should start now that this database is open here; every error reads false.
bool share_on_open_setting(const Database& db);

// Switches the setting on for this place and computer, or off.
velk::Expected<void, CoreError> store_share_on_open(const Database& db, bool on);

// This computer's DNS host name, trimmed and lower-cased.
std::string this_computer_name();
// The same treatment of a reported name.
std::string computer_name_from(std::string_view reported);

// Whether two paths name the same place, component by component (separators and a trailing
// separator make no difference).
bool same_path_text(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace velk::core::db
