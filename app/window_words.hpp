// The words of the shell's native dialogs, and the clock a window's page sees.
#pragma once

#include <cstdint>
#include <string>
#include "core/json/json.hpp"

namespace velk::app {

namespace json = core::json;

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
  std::string open_question = "Open this database?\n\n{path}";
  std::string open_ = "Open";
  std::string web_pages = "Web pages";
  bool operator==(const ShellWords&) const = default;
};
constexpr auto describe(json::For<ShellWords>) {
  return json::record("ShellWords", json::member("dataFiles", &ShellWords::data_files),
                      json::member("allFiles", &ShellWords::all_files),
                      json::member("csvFiles", &ShellWords::csv_files),
                      json::member("textFiles", &ShellWords::text_files, json::defaulted),
                      json::member("templateFiles", &ShellWords::template_files),
                      json::member("databaseFiles", &ShellWords::database_files),
                      json::member("importTitle", &ShellWords::import_title),
                      json::member("importQuestion", &ShellWords::import_question),
                      json::member("importFolderQuestion", &ShellWords::import_folder_question, json::defaulted),
                      json::member("import", &ShellWords::import_), json::member("cancel", &ShellWords::cancel),
                      json::member("openQuestion", &ShellWords::open_question, json::defaulted),
                      json::member("open", &ShellWords::open_, json::defaulted),
                      json::member("webPages", &ShellWords::web_pages, json::defaulted));
}

struct WindowClock {
  std::string zone;
  std::int64_t offset_minutes = 0;
  bool operator==(const WindowClock&) const = default;
};
constexpr auto describe(json::For<WindowClock>) {
  return json::record("WindowClock", json::member("zone", &WindowClock::zone, json::defaulted),
                      json::member("offset_minutes", &WindowClock::offset_minutes, json::defaulted));
}

}  // namespace velk::app
