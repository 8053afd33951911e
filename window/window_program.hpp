// The desktop program: a single-instance GTK application whose windows each show the page in a
// WebKitGTK web view and reach the back end through the command bridge.
#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velk::shell {

struct WindowProgramOptions {
  std::vector<std::string> argv;  // the whole command line, program first (a second start forwards it)
  std::filesystem::path data_folder;
  std::optional<std::string> velk_database;
  bool single_instance = true;
  // Called once, on the main thread, when the main window's page has finished loading.
  std::function<void(WebKitWebView* view)> on_main_page_loaded;
  // When set, every print is written into this PDF file instead of asking through the print dialog,
  // and `on_printed` hears its end (an empty text when written). For the window smoke.
  std::optional<std::filesystem::path> print_to_file;
  std::function<void(const std::string& failure)> on_printed;
};

// Runs the event loop until the last window is gone; answers the exit code.
int run_window_program(const WindowProgramOptions& options);

// Ends the event loop (all windows go); for tests and the last window's close.
void quit_window_program();

}  // namespace velk::shell
