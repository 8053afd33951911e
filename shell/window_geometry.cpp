// Reading and writing the window geometry file.
#include "shell/window_geometry.hpp"

#include <fstream>

#include "shell/text_files.hpp"

namespace velk::shell {

// A record that cannot be read is left out, so one damaged window does not cost the others theirs.
WindowStates read_window_states(std::string_view text) {
  WindowStates states;
  auto doc = core::json::tree_from_text(text);
  if (!doc || !doc->is_object()) return states;
  for (auto it = doc->begin(); it != doc->end(); ++it) {
    if (auto g = core::json::from_tree<WindowGeometry>(it.value())) states.emplace(it.key(), *g);
  }
  return states;
}

std::string write_window_states(const WindowStates& states) { return core::json::to_text(states); }

WindowStates load_window_states(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  return read_window_states(text);
}

std::expected<void, std::string> save_window_states(const std::filesystem::path& file, const WindowStates& states) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) return std::unexpected(file.parent_path().string() + " could not be made: " + ec.message());
  return write_text_beside(file, write_window_states(states));
}

}  // namespace velk::shell
