// Window geometry kept between runs in ".window-state.json": one record per window label.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "core/expected.hpp"
#include "core/json/json.hpp"

namespace velk::shell {

struct WindowGeometry {
  std::uint32_t width = 0;  // physical pixels
  std::uint32_t height = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t prev_x = 0;  // the position before the window was maximized or made full screen
  std::int32_t prev_y = 0;
  bool maximized = false;
  bool visible = true;
  bool decorated = true;
  bool fullscreen = false;
  bool operator==(const WindowGeometry&) const = default;
};

constexpr auto describe(core::json::For<WindowGeometry>) {
  namespace j = core::json;
  return j::record("WindowGeometry", j::member("width", &WindowGeometry::width),
                   j::member("height", &WindowGeometry::height), j::member("x", &WindowGeometry::x),
                   j::member("y", &WindowGeometry::y), j::member("prev_x", &WindowGeometry::prev_x),
                   j::member("prev_y", &WindowGeometry::prev_y), j::member("maximized", &WindowGeometry::maximized),
                   j::member("visible", &WindowGeometry::visible), j::member("decorated", &WindowGeometry::decorated),
                   j::member("fullscreen", &WindowGeometry::fullscreen));
}

using WindowStates = std::map<std::string, WindowGeometry>;

// Records that cannot be read are left out; an unreadable file gives no records.
WindowStates read_window_states(std::string_view text);
std::string write_window_states(const WindowStates& states);

WindowStates load_window_states(const std::filesystem::path& file);
// Written beside itself and renamed over the old file; a failure is answered.
velk::Expected<void, std::string> save_window_states(const std::filesystem::path& file, const WindowStates& states);

}  // namespace velk::shell
