// Fuzz target for what a person types into the browser's file chooser and for the region the program
// is started in: any text either names a choice (an absolute path: a folder to show, a folder chosen,
// a file to open that is there, or a file to save in a folder that is there) or is refused in words;
// any locale name either gives a tag of letters, digits and one "-" or nothing.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "app/regional_locale.hpp"
#include "shell/loopback/chooser_folders.hpp"

namespace fs = std::filesystem;

namespace {

// A small folder of its own to walk in: a file, a folder, and a link that leads out of it.
const fs::path& place() {
  static const fs::path folder = [] {
    const fs::path made = fs::temp_directory_path() / ("velk-chooser-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(made / "Shop");
    std::ofstream(made / "Shop.vlk") << "x";
    std::error_code ec;
    fs::create_directory_symlink("/", made / "top", ec);
    return fs::canonical(made);
  }();
  return folder;
}

void check_tag(std::string_view name) {
  const auto tag = velk::app::locale_tag_of(name);
  if (!tag) return;
  if (tag->empty() || tag->size() > 7 || std::ranges::count(*tag, '-') > 1) std::abort();
  for (char c : *tag)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-')) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  check_tag(text);
  velk::shell::DialogRequest request;
  request.kind = data[0] % 3 == 0   ? velk::shell::DialogKind::open_file
                 : data[0] % 3 == 1 ? velk::shell::DialogKind::save_file
                                    : velk::shell::DialogKind::folder;
  request.filters.push_back({"Databases", {"vlk"}});
  const std::string folder = place().string();
  const auto chosen = velk::shell::chosen_path(request, folder, text, (data[0] & 4) != 0);
  if (chosen) {
    if (!chosen->path.is_absolute()) std::abort();
    std::error_code ec;
    const bool folder_named = fs::is_directory(chosen->path, ec);
    if (chosen->go_there && !folder_named) std::abort();
    if (request.kind == velk::shell::DialogKind::folder && !folder_named) std::abort();
    if (request.kind == velk::shell::DialogKind::open_file && !chosen->go_there &&
        !fs::is_regular_file(chosen->path, ec))
      std::abort();
    if (request.kind == velk::shell::DialogKind::save_file && !chosen->go_there &&
        !fs::is_directory(chosen->path.parent_path(), ec))
      std::abort();
  } else if (chosen.error().message.empty()) {
    std::abort();
  }
  (void)velk::shell::list_folder(request, folder + "/" + std::string(text.substr(0, 64)));
  return 0;
}
