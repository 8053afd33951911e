// What the browser's file chooser may show and accept: the folders under the person's home and
// the recent places, the files that fit the dialog's filters, and the path a choice names.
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

// The canonical form of a folder that lies in one of the places; nothing for any other folder,
// so the chooser never shows or writes outside them.
std::optional<std::filesystem::path> allowed_folder(const std::vector<ChooserPlace>& places, std::string_view folder);

// Whether a file name fits the dialog's filters ("*" fits every name; letter case does not count).
bool fits_filters(const DialogRequest& request, std::string_view file_name);

struct FolderListing {
  std::string folder;
  std::optional<std::string> parent;  // nothing at the top of a place
  std::vector<std::string> folders;   // names, sorted; hidden ones left out
  std::vector<std::string> files;     // names that fit the filters, sorted
};

velk::Expected<FolderListing, std::string> list_folder(const DialogRequest& request,
                                                       const std::vector<ChooserPlace>& places,
                                                       std::string_view folder);

struct ChoiceRefusal {
  std::string message;
  bool exists = false;  // a save would replace this file: asked again with `replace`
};

// The path a choice names: `name` in `folder` (for a folder dialog an empty name is the folder
// itself). A save gets the first filter's extension when the name has none of them.
velk::Expected<std::filesystem::path, ChoiceRefusal> chosen_path(const DialogRequest& request,
                                                                 const std::vector<ChooserPlace>& places,
                                                                 std::string_view folder, std::string_view name,
                                                                 bool replace);

}  // namespace velk::shell
