// Printing a window's page with the report's page setup: the print dialog starts on the report's
// paper and margins (a report on its side as wide paper, upright); a print to a file (the window
// smoke's) asks nothing.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "shell/print_page.hpp"

namespace velk::shell {

// Where a print goes instead of the dialog, and who hears that it ended (an empty text when it
// was written, else why not).
struct PrintToFile {
  std::filesystem::path pdf;
  std::function<void(const std::string& failure)> done;
};

// A new page setup (the caller unrefs it).
GtkPageSetup* new_page_setup(const PageSetupValues& values);

// Runs the web view's print operation: with the page's setup when it set one, through the print
// dialog over `parent`, or straight into the file when `to_file` is given.
void run_print(WebKitPrintOperation* operation, GtkWindow* parent, const std::optional<PrintPage>& page,
               const PrintToFile* to_file);

}  // namespace velk::shell
