// Removing the folders of opened message originals that earlier runs left in the temporary folder.
#pragma once

#include <filesystem>

namespace velk::app {

// Every folder of this user in `temp_folder` whose name begins with "Velkora originals " and that
// has not changed for an hour goes, with everything in it; links, files, other users' folders,
// unreadable entries and anything that cannot be removed are left alone, without a word.
void clear_old_originals(const std::filesystem::path& temp_folder);

}  // namespace velk::app
