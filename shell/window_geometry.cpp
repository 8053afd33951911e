// Reading and writing the window geometry file.
#include "shell/window_geometry.hpp"

#include <fmt/format.h>

#include <fstream>
#include <limits>

#include "shell/text_files.hpp"

namespace velk::shell {
namespace {

template <typename T>
bool read_whole(const Json& v, T& out) {
  if (!v.is_number_integer()) return false;
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return false;
    out = static_cast<T>(u);
    return true;
  }
  const auto i = v.get<std::int64_t>();
  if (i < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
      i > static_cast<std::int64_t>(std::numeric_limits<T>::max())) {
    return false;
  }
  out = static_cast<T>(i);
  return true;
}

}  // namespace

WindowStates read_window_states(std::string_view text) {
  WindowStates states;
  auto doc = read_json_text(text);
  if (!doc || !doc->is_object()) return states;
  for (auto it = doc->begin(); it != doc->end(); ++it) {
    const Json& r = it.value();
    if (!r.is_object()) continue;
    WindowGeometry g;
    const auto num = [&](const char* key, auto& field) { return r.contains(key) && read_whole(r[key], field); };
    const auto flag = [&](const char* key, bool& field) {
      if (!r.contains(key) || !r[key].is_boolean()) return false;
      field = r[key].get<bool>();
      return true;
    };
    if (num("width", g.width) && num("height", g.height) && num("x", g.x) && num("y", g.y) && num("prev_x", g.prev_x) &&
        num("prev_y", g.prev_y) && flag("maximized", g.maximized) && flag("visible", g.visible) &&
        flag("decorated", g.decorated) && flag("fullscreen", g.fullscreen)) {
      states.emplace(it.key(), g);
    }
  }
  return states;
}

std::string write_window_states(const WindowStates& states) {
  // The record's members go in their own order, so the text is written by hand around values.
  std::string out = "{";
  bool first = true;
  for (const auto& [label, g] : states) {
    if (!first) out += ",";
    first = false;
    out += write_json_text(Json(label));
    out += fmt::format(
        R"(:{{"width":{},"height":{},"x":{},"y":{},"prev_x":{},"prev_y":{},"maximized":{},"visible":{},"decorated":{},"fullscreen":{}}})",
        g.width, g.height, g.x, g.y, g.prev_x, g.prev_y, g.maximized, g.visible, g.decorated, g.fullscreen);
  }
  return out + "}";
}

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
