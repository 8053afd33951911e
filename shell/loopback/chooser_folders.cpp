// The browser file chooser's folders, filters and choices.
#include "shell/loopback/chooser_folders.hpp"

#include <algorithm>

#include "core/value/file_place.hpp"
#include "core/value/utf8.hpp"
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

// Whether `inner` is `outer` or lies under it, part by part.
bool lies_in(const fs::path& inner, const fs::path& outer) {
  auto [o, i] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
  return o == outer.end();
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

std::optional<std::string> bad_name(std::string_view name) {
  if (name.empty()) return "type a file name";
  if (name == "." || name == ".." || name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos)
    return std::string(name) + " is not a file name: it may not be . or .. or hold a /";
  return std::nullopt;
}

}  // namespace

std::vector<ChooserPlace> chooser_places(const fs::path& home, const std::vector<fs::path>& recent_databases) {
  std::vector<ChooserPlace> places;
  auto add = [&](std::string name, const fs::path& folder) {
    const auto real = canonical_folder(folder);
    if (!real) return;
    const std::string text = core::value::display_path(*real);
    if (std::ranges::any_of(places, [&](const ChooserPlace& p) { return p.path == text; })) return;
    places.push_back({std::move(name), text});
  };
  if (!home.empty()) {
    add("Home", home);
    add("Documents", home / "Documents");
  }
  for (const fs::path& database : recent_databases)
    add(core::value::display_path(database.parent_path().filename()), database.parent_path());
  return places;
}

std::optional<fs::path> allowed_folder(const std::vector<ChooserPlace>& places, std::string_view folder) {
  if (folder.empty() || folder.front() != '/') return std::nullopt;
  const auto real = canonical_folder(fs::path(folder));
  if (!real) return std::nullopt;
  for (const ChooserPlace& p : places)
    if (lies_in(*real, fs::path(p.path))) return real;
  return std::nullopt;
}

bool fits_filters(const DialogRequest& request, std::string_view file_name) {
  if (request.filters.empty()) return true;
  for (const DialogFilter& f : request.filters)
    for (const std::string& e : f.extensions)
      if (e == "*" || has_extension(file_name, e)) return true;
  return false;
}

velk::Expected<FolderListing, std::string> list_folder(const DialogRequest& request,
                                                       const std::vector<ChooserPlace>& places,
                                                       std::string_view folder) {
  const auto real = allowed_folder(places, folder);
  if (!real) return std::unexpected(std::string(folder) + " is not a folder this chooser shows");
  FolderListing listing;
  listing.folder = core::value::display_path(*real);
  if (real->has_parent_path() && real->parent_path() != *real) {
    if (auto up = allowed_folder(places, core::value::display_path(real->parent_path())))
      listing.parent = core::value::display_path(*up);
  }
  std::error_code ec;
  for (const fs::directory_entry& entry :
       fs::directory_iterator(*real, fs::directory_options::skip_permission_denied, ec)) {
    const std::string name = core::value::display_path(entry.path().filename());
    if (name.starts_with('.')) continue;
    std::error_code kind;
    if (entry.is_directory(kind))
      listing.folders.push_back(name);
    else if (request.kind != DialogKind::folder && entry.is_regular_file(kind) && fits_filters(request, name))
      listing.files.push_back(name);
  }
  if (ec) return std::unexpected(listing.folder + " could not be read: " + ec.message());
  std::ranges::sort(listing.folders);
  std::ranges::sort(listing.files);
  return listing;
}

velk::Expected<fs::path, ChoiceRefusal> chosen_path(const DialogRequest& request,
                                                    const std::vector<ChooserPlace>& places, std::string_view folder,
                                                    std::string_view typed, bool replace) {
  const auto real = allowed_folder(places, folder);
  if (!real) return std::unexpected(ChoiceRefusal{std::string(folder) + " is not a folder this chooser shows"});
  std::string name(core::value::trim_white_space(typed));
  std::error_code ec;
  if (request.kind == DialogKind::folder) {
    if (name.empty()) return *real;
    if (auto bad = bad_name(name)) return std::unexpected(ChoiceRefusal{*bad});
    const fs::path inner = *real / name;
    if (!fs::is_directory(inner, ec))
      return std::unexpected(ChoiceRefusal{core::value::display_path(inner) + " is not a folder"});
    return inner;
  }
  if (auto bad = bad_name(name)) return std::unexpected(ChoiceRefusal{*bad});
  if (request.kind == DialogKind::save_file) {
    if (const std::string* ext = first_extension(request); ext && !fits_filters(request, name)) name += "." + *ext;
    const fs::path target = *real / name;
    const fs::file_status status = fs::symlink_status(target, ec);
    if (fs::exists(status)) {
      if (!fs::is_regular_file(status))
        return std::unexpected(
            ChoiceRefusal{core::value::display_path(target) + " is not a file that can be replaced"});
      if (!replace)
        return std::unexpected(ChoiceRefusal{core::value::display_path(target) + " already exists. Replace it?", true});
    }
    return target;
  }
  const fs::path file = *real / name;
  if (!fs::is_regular_file(file, ec))
    return std::unexpected(ChoiceRefusal{"there is no file " + core::value::display_path(file)});
  if (!fits_filters(request, name))
    return std::unexpected(ChoiceRefusal{name + " is not a kind of file this asks for"});
  return file;
}

}  // namespace velk::shell
