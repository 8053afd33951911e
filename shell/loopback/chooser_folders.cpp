// The browser file chooser's folders, filters and choices.
#include "shell/loopback/chooser_folders.hpp"

#include <unistd.h>

#include <algorithm>

#include "core/json/path_text.hpp"
#include "core/value/errors/file_place.hpp"
#include "core/value/text/utf8.hpp"
#include "core/formula/letter_case.hpp"

namespace velk::shell {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> canonical_folder(const fs::path& path) {
  std::error_code ec;
  fs::path real = fs::canonical(path, ec);
  if (ec || !fs::is_directory(real, ec)) return std::nullopt;
  return real;
}

bool has_extension(std::string_view name, std::string_view extension) {
  const std::string tail = "." + core::formula::ascii_lower(extension);
  return name.size() > tail.size() && core::formula::ascii_lower(name.substr(name.size() - tail.size())) == tail;
}

const std::string* first_extension(const DialogRequest& request) {
  for (const DialogFilter& f : request.filters)
    for (const std::string& e : f.extensions)
      if (e != "*") return &e;
  return nullptr;
}

// Words name a path as it reads; a path or name the page sends back is carried as its text, byte
// for byte, so that a name another program made in another code page reaches that very file.
std::string shown(const fs::path& path) { return core::value::display_path(path); }
std::string carried(const fs::path& path) { return core::json::path_text(path.native()); }

bool may_read(const fs::path& path) { return ::access(path.c_str(), R_OK) == 0; }
bool may_write_in(const fs::path& folder) { return ::access(folder.c_str(), W_OK | X_OK) == 0; }

ChoiceRefusal refusal(std::string message) { return ChoiceRefusal{std::move(message)}; }

}  // namespace

std::vector<ChooserPlace> chooser_places(const fs::path& home, const std::vector<fs::path>& recent_databases) {
  std::vector<ChooserPlace> places;
  auto add = [&](std::string name, const fs::path& folder) {
    const auto real = canonical_folder(folder);
    if (!real) return;
    const std::string text = carried(*real);
    if (std::ranges::any_of(places, [&](const ChooserPlace& p) { return p.path == text; })) return;
    places.push_back({std::move(name), text});
  };
  if (!home.empty()) {
    add("Home", home);
    add("Documents", home / "Documents");
  }
  for (const fs::path& database : recent_databases)
    add(shown(database.parent_path().filename()), database.parent_path());
  return places;
}

velk::Expected<fs::path, std::string> shown_folder(std::string_view folder) {
  if (folder.empty() || folder.front() != '/')
    return std::unexpected("Type a full path, beginning with /, or a name in this folder.");
  if (folder.find('\0') != std::string_view::npos) return std::unexpected("There is no folder of that name.");
  std::error_code ec;
  const fs::path asked = fs::path(core::json::path_of_text(folder)).lexically_normal();
  const fs::file_status status = fs::status(asked, ec);
  if (status.type() == fs::file_type::not_found) return std::unexpected("There is no folder " + shown(asked) + ".");
  if (ec) return std::unexpected("You are not allowed to open " + shown(asked) + ".");
  if (!fs::is_directory(status)) return std::unexpected(shown(asked) + " is a file, not a folder.");
  fs::path real = fs::canonical(asked, ec);
  if (ec) return std::unexpected("You are not allowed to open " + shown(asked) + ".");
  return real;
}

bool fits_filters(const DialogRequest& request, std::string_view file_name) {
  if (request.filters.empty()) return true;
  for (const DialogFilter& f : request.filters)
    for (const std::string& e : f.extensions)
      if (e == "*" || has_extension(file_name, e)) return true;
  return false;
}

velk::Expected<FolderListing, std::string> list_folder(const DialogRequest& request, std::string_view folder) {
  auto real = shown_folder(folder);
  if (!real) return std::unexpected(real.error());
  FolderListing listing;
  listing.folder = carried(*real);
  if (real->has_parent_path() && real->parent_path() != *real) listing.parent = carried(real->parent_path());
  std::error_code ec;
  fs::directory_iterator entries(*real, ec);
  if (ec == std::errc::permission_denied) return std::unexpected("You are not allowed to read " + shown(*real) + ".");
  for (; !ec && entries != fs::directory_iterator(); entries.increment(ec)) {
    const fs::directory_entry& entry = *entries;
    const std::string name = carried(entry.path().filename());
    if (name.starts_with('.')) continue;
    std::error_code kind;
    if (entry.is_directory(kind))
      listing.folders.push_back(name);
    else if (request.kind != DialogKind::folder && entry.is_regular_file(kind) && fits_filters(request, name))
      listing.files.push_back(name);
  }
  if (ec) return std::unexpected(shown(*real) + " could not be read: " + ec.message());
  std::ranges::sort(listing.folders);
  std::ranges::sort(listing.files);
  return listing;
}

velk::Expected<Choice, ChoiceRefusal> chosen_path(const DialogRequest& request, std::string_view folder,
                                                  std::string_view typed, bool replace) {
  const auto real = shown_folder(folder);
  if (!real) return std::unexpected(refusal(real.error()));
  const std::string text = core::json::path_of_text(core::value::trim_white_space(typed));
  if (text.find('\0') != std::string::npos) return std::unexpected(refusal("A file name cannot hold that character."));
  if (text.empty()) {
    if (request.kind == DialogKind::folder) return Choice{*real};
    return std::unexpected(refusal("Type a file name."));
  }
  // A full path stands as typed; anything else is read from the folder shown.
  fs::path target = (text.front() == '/' ? fs::path(text) : *real / text).lexically_normal();
  if (target.filename().empty()) target = target.parent_path();
  // A bare name in a save is the file's name, even where a folder of that name stands beside it.
  const bool names_a_path = text.find('/') != std::string::npos || text == "." || text == "..";
  std::error_code ec;
  const fs::file_status status = fs::status(target, ec);
  if (ec && status.type() != fs::file_type::not_found)
    return std::unexpected(refusal("You are not allowed to open " + shown(target) + "."));
  if (fs::is_directory(status) && (request.kind != DialogKind::save_file || names_a_path)) {
    auto inner = shown_folder(carried(target));
    if (!inner) return std::unexpected(refusal(inner.error()));
    return Choice{*inner, request.kind != DialogKind::folder};
  }
  if (request.kind == DialogKind::folder) {
    if (fs::exists(status)) return std::unexpected(refusal(shown(target) + " is a file, not a folder."));
    return std::unexpected(refusal("There is no folder " + shown(target) + "."));
  }
  const fs::path parent = target.parent_path();
  auto place = shown_folder(carried(parent));
  if (!place) return std::unexpected(refusal(place.error()));
  std::string name = target.filename().native();
  if (request.kind == DialogKind::save_file) {
    if (const std::string* ext = first_extension(request); ext && !fits_filters(request, name)) name += "." + *ext;
    const fs::path file = *place / name;
    const fs::file_status there = fs::symlink_status(file, ec);
    if (fs::exists(there)) {
      if (!fs::is_regular_file(there))
        return std::unexpected(refusal(shown(file) + " is not a file that can be replaced"));
      if (!replace) return std::unexpected(ChoiceRefusal{shown(file) + " already exists. Replace it?", true});
    }
    if (!may_write_in(*place)) return std::unexpected(refusal("You are not allowed to save in " + shown(*place) + "."));
    return Choice{file};
  }
  const fs::path file = *place / name;
  if (!fs::is_regular_file(file, ec)) return std::unexpected(refusal("There is no file " + shown(file) + "."));
  if (!fits_filters(request, name))
    return std::unexpected(refusal(shown(name) + " is not a kind of file this asks for"));
  if (!may_read(file)) return std::unexpected(refusal("You are not allowed to read " + shown(file) + "."));
  return Choice{file};
}

}  // namespace velk::shell
