// What the browser's file chooser shows and accepts: any folder the person may read, the places it
// offers to start from (the home and the recent places), the files that fit the dialog's filters,
// and the path a choice names. It lists names only; the one path chosen is what the program grants.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.hpp"
#include "shell/window_host.hpp"

namespace velk::shell {

// A folder the chooser offers to start from; `path` is canonical.
struct ChooserPlace {
  std::string name;
  std::string path;
};

// The home first, then its Documents folder, then each folder holding a recent database; only
// folders that exist, each once.
std::vector<ChooserPlace> chooser_places(const std::filesystem::path& home,
                                         const std::vector<std::filesystem::path>& recent_databases);

// The canonical form of an absolute path that names a folder; otherwise why not, in words ("There
// is no folder …", "… is a file, not a folder").
velk::Expected<std::filesystem::path, std::string> shown_folder(std::string_view folder);

// Whether a file name fits the dialog's filters ("*" fits every name; letter case does not count).
bool fits_filters(const DialogRequest& request, std::string_view file_name);

struct FolderListing {
  std::string folder;
  std::optional<std::string> parent;  // nothing at the top of the file system
  std::vector<std::string> folders;   // names, sorted; hidden ones left out
  std::vector<std::string> files;     // names that fit the filters, sorted
};

// A folder the person may not read is refused in words ("You are not allowed to read …").
velk::Expected<FolderListing, std::string> list_folder(const DialogRequest& request, std::string_view folder);

struct ChoiceRefusal {
  std::string message;
  bool exists = false;  // a save would replace this file: asked again with `replace`
};

struct Choice {
  std::filesystem::path path;
  bool go_there = false;  // the typed text names a folder to show, not a choice
};

// What the typed text names in `folder`: a name, or a path, full or from `folder`. For a folder
// dialog an empty text is the folder itself and a typed folder is chosen; for the others a typed
// folder is shown (`go_there`) and a file is picked. A save gets the first filter's extension when
// the name has none of them.
velk::Expected<Choice, ChoiceRefusal> chosen_path(const DialogRequest& request, std::string_view folder,
                                                  std::string_view typed, bool replace);

}  // namespace velk::shell
