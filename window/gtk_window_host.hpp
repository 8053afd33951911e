// The window host of the desktop: GTK windows with one WebKitGTK web view each. Every window
// operation runs on the main thread; calls from other threads are handed over and waited for.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <string>

#include "window/gtk_print.hpp"
#include "window/main_thread.hpp"
#include "shell/window_host.hpp"

namespace velk::shell {

class GtkWindowHost final : public WindowHost {
 public:
  explicit GtkWindowHost(MainThread& main) : main_(main) {}

  // Main thread only.
  void add_window(std::string_view label, GtkWindow* window, WebKitWebView* view);
  void remove_window(std::string_view label);
  void note_full_screen(std::string_view label, bool on);
  // How a new window is made (the program's; runs on the main thread).
  void set_window_maker(std::function<bool(const std::string& label, const std::string& title)> maker) {
    maker_ = std::move(maker);
  }
  // Every print goes into this file instead of the print dialog (the window smoke's).
  void set_print_to_file(PrintToFile to_file) { print_to_file_ = std::move(to_file); }

  HostResult set_title(std::string_view label, std::string_view title) override;
  HostResult set_min_size(std::string_view label, int width, int height) override;
  velk::Expected<bool, std::string> is_full_screen(std::string_view label) override;
  HostResult set_full_screen(std::string_view label, bool on) override;
  HostResult set_zoom(std::string_view label, double factor) override;
  std::optional<double> desktop_text_scale() override;
  HostResult set_print_page(std::string_view label, const PrintPage& page) override;
  HostResult open_window(std::string_view label, std::string_view title) override;
  HostResult destroy_window(std::string_view label) override;
  void bring_forward(std::string_view label) override;
  bool call_page_hook(std::string_view label, PageHook hook, std::uint64_t number) override;
  std::optional<std::filesystem::path> run_file_dialog(const DialogRequest& request) override;
  bool ask(const Question& question) override;
  HostResult open_with_system(std::string_view address) override;

 private:
  struct Entry {
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
    bool full_screen = false;
    std::optional<PrintPage> print_page;  // for the next print only
  };
  // Runs `work` with the window's entry on the main thread; the error when there is none.
  HostResult with_window(std::string_view label, const std::function<void(Entry&)>& work);
  static gboolean on_print(WebKitWebView* view, WebKitPrintOperation* operation, gpointer host);

  MainThread& main_;
  std::function<bool(const std::string&, const std::string&)> maker_;
  std::optional<PrintToFile> print_to_file_;
  std::map<std::string, Entry, std::less<>> windows_;  // touched on the main thread only
};

}  // namespace velk::shell
