// What the shell needs of the platform's windows: the GTK window, or the loopback bridge's
// stand-in without a window. Every call may come from any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.hpp"
#include "shell/print_page.hpp"

namespace velk::shell {

// The three page hooks the back end calls in a window's page.
enum class PageHook : std::uint8_t { news, arrivals, closing };

enum class DialogKind : std::uint8_t { save_file, open_file, folder };

struct DialogFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot
};

struct DialogRequest {
  DialogKind kind = DialogKind::open_file;
  std::vector<DialogFilter> filters;
  std::optional<std::filesystem::path> folder;  // where the dialog starts
  std::optional<std::string> file_name;         // pre-filled name
};

// A question with an OK and a Cancel button; its message is shown as plain text, never as markup.
struct Question {
  std::string title;
  std::string message;
  std::string ok;
  std::string cancel;
  // The file or folder the question is about, when it is about one: a host that has no question
  // box shows its file chooser there instead, and choosing exactly that path is the OK.
  std::optional<std::filesystem::path> path = std::nullopt;
  bool path_is_folder = false;
};

using HostResult = velk::Expected<void, std::string>;

class WindowHost {
 public:
  virtual ~WindowHost() = default;

  virtual HostResult set_title(std::string_view label, std::string_view title) = 0;
  virtual HostResult set_min_size(std::string_view label, int width, int height) = 0;
  virtual velk::Expected<bool, std::string> is_full_screen(std::string_view label) = 0;
  virtual HostResult set_full_screen(std::string_view label, bool on) = 0;
  virtual HostResult set_zoom(std::string_view label, double factor) = 0;
  virtual std::optional<double> desktop_text_scale() = 0;
  // The page setup of the window's next print (the page's own print of the window follows at once);
  // a host whose page prints in a browser keeps nothing, the browser's print dialog decides.
  virtual HostResult set_print_page(std::string_view /*label*/, const PrintPage& /*page*/) { return {}; }
  // Opens another window on the page under a new label (the window layer picks the label).
  virtual HostResult open_window(std::string_view label, std::string_view title) = 0;
  // Destroys the window at once; destroying raises no close request.
  virtual HostResult destroy_window(std::string_view label) = 0;
  virtual void bring_forward(std::string_view label) = 0;

  // Calls a hook in the window's page without waiting for it; false when there is no such
  // window or the script could not be started. News carries the notice number.
  virtual bool call_page_hook(std::string_view label, PageHook hook, std::uint64_t number = 0) = 0;

  // Shows a native dialog and waits for the person; nothing when cancelled. Called only from
  // async command tasks, never from the thread that runs the windows.
  virtual std::optional<std::filesystem::path> run_file_dialog(const DialogRequest& request) = 0;
  // Waits for the person's answer: true for OK; a box closed, or one that cannot be shown, is false.
  virtual bool ask(const Question& /*question*/) { return false; }

  // Hands an address to the system's opener (never a shell).
  virtual HostResult open_with_system(std::string_view address) = 0;
};

}  // namespace velk::shell
