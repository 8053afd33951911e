// Reading and writing the window geometry file.
#include "shell/window_geometry.hpp"

#include <fstream>

#include "shell/text_files.hpp"

namespace velk::shell {

// A record that cannot be read is left out, so one damaged window does not cost the others theirs.
WindowStates read_window_states(std::string_view text) {
  WindowStates states;
  // Read as a parsed value: of a label given twice, the later record stands.
  auto doc = core::json::parsed_value_from_text(text);
  const auto* labels = doc ? std::get_if<core::json::Content::Map>(&doc->node) : nullptr;
  if (labels == nullptr) return states;
  for (const core::json::ContentMember& m : *labels) {
    if (auto g = core::json::from_parsed_value<WindowGeometry>(m.second)) states.emplace(m.first, *g);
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

velk::Expected<void, std::string> save_window_states(const std::filesystem::path& file, const WindowStates& states) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) return std::unexpected(file.parent_path().string() + " could not be made: " + ec.message());
  return write_text_beside(file, write_window_states(states));
}

}  // namespace velk::shell
