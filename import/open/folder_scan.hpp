// Looking once through a folder of Approach files: the dBASE tables with their memo files, the
// files left out grouped by why, and the folders inside it, which are not looked into.
#pragma once

#include <filesystem>

#include "import/records/folder_scan_answer.hpp"
#include "import/words/import_error.hpp"

namespace velk::import {

// True when the path names a folder, following links; false when it cannot be looked at.
bool is_folder(const std::filesystem::path& path);

// "import.folderUnreadable" when the folder or one of its entries cannot be listed.
ImportResult<FolderScan> scan_approach_folder(const std::filesystem::path& folder);

}  // namespace velk::import
