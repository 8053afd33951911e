// The words of the shell's native dialogs, and the clock a window's page sees.
#pragma once

#include <cstdint>
#include <string>

namespace velk::app {

// Starts as the built-in English texts; the page replaces it whole. JSON keys are camelCase.
struct ShellWords {
  std::string data_files = "Data files";
  std::string all_files = "All files";
  std::string csv_files = "CSV";
  std::string text_files = "Text files";
  std::string template_files = "Velkora template";
  std::string database_files = "Velkora files";
  std::string import_title = "Import";
  std::string import_question = "Import from this file?\n\n{path}";
  std::string import_folder_question = "Import the Approach files in this folder?\n\n{path}";
  std::string import_ = "Import";
  std::string cancel = "Cancel";
  std::string web_pages = "Web pages";
  bool operator==(const ShellWords&) const = default;
};

struct WindowClock {
  std::string zone;
  std::int64_t offset_minutes = 0;
  bool operator==(const WindowClock&) const = default;
};

}  // namespace velk::app
