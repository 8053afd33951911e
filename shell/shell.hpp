// The shell's managed state and the events every platform delivers to it: start-up, second
// starts, close requests, page loads, function keys and destroyed windows.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/messages/original_files.hpp"
#include "shell/app_context.hpp"
#include "shell/news_threads.hpp"
#include "shell/state/closing_states.hpp"
#include "shell/state/shell_words.hpp"
#include "shell/state/taken_keys.hpp"
#include "shell/window_host.hpp"
#include "shell/window_layer.hpp"

namespace velk::shell {

// Where notable events of the shell are written besides the journal ("Velkora: " + message).
using ErrorLine = std::function<void(std::string_view line)>;
void write_to_stderr(std::string_view line);

class Shell {
 public:
  Shell(const AppContext& context, WindowLayer& windows, WindowHost& host, ErrorLine error_line = write_to_stderr);

  const AppContext& context() const { return context_; }
  WindowLayer& windows() { return windows_; }
  WindowHost& host() { return host_; }
  ClosingStates& closing() { return closing_; }
  Words& words() { return words_; }
  TakenKeys& taken() { return taken_; }
  NewsThreads& news() { return news_; }
  // Where open_original writes the originals it opens, for the whole run.
  app::OriginalsFolder& originals() { return originals_; }
  const std::filesystem::path& link_kinds_file() const { return link_kinds_file_; }
  const std::filesystem::path& web_pages_file() const { return web_pages_file_; }

  // A notable event: "Velkora: " + message on standard error, the message in the journal.
  void note(std::string_view message);

  // Start-up of the first window (after its desk and window exist): data folder, links on the
  // command line, the first database, the main window's news thread.
  void setup(const std::vector<std::string>& arguments, const std::filesystem::path& data_folder,
             std::optional<std::string> velk_database);

  // A second start of the program handed over its arguments (without the program) and folder.
  void second_start(const std::vector<std::string>& arguments, const std::filesystem::path& working_folder);

  // Brings the window forward and tells its page that arrivals wait.
  void nudge_arrivals(std::string_view label);

  // The person asked to close a window: true lets it close, false holds it.
  bool close_requested(std::string_view label);

  // A page-load event: a load that starts drops the page's taken keys. Answers true the first
  // time for the label, when the key handler is to be installed.
  bool page_load(std::string_view label, bool started);

  // An F-key pressed in a window: what the program does itself (the page sees the key anyway).
  BrowserKeyAction function_key(std::string_view label, int number);

  // The navigation check with its journal line on refusal.
  bool guard_navigation(std::string_view address);

  // Opens another window for a desk the window layer made, and starts its news thread; the
  // host's failure is answered.
  HostResult open_window(std::string_view label, std::string_view title);

  // A window was destroyed: its close state and keys go, its news thread stops, and its desk is
  // released on a thread of its own.
  void window_destroyed(std::string_view label);

 private:
  const AppContext& context_;
  WindowLayer& windows_;
  WindowHost& host_;
  ErrorLine error_line_;
  ClosingStates closing_;
  Words words_;
  TakenKeys taken_;
  NewsThreads news_;
  app::OriginalsFolder originals_{app::originals_base_folder()};
  std::filesystem::path link_kinds_file_;
  std::filesystem::path web_pages_file_;
  // Clears what earlier runs left in the temporary folder; the shell waits for it only when it ends.
  std::jthread cleanup_;
};

}  // namespace velk::shell
