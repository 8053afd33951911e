// Saving a report's web page to a file the person chose, and the choices of this computer kept
// in "web-pages.json": which paths and templates were picked for which report.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/journal.hpp"
#include "app/app_data/remembered_pages.hpp"
#include "app/web_pages/web_page_records.hpp"
#include "app/web_pages/web_page_refusal.hpp"
#include "app/web_pages/web_page_writer.hpp"
#include "core/expected.hpp"

namespace velk::app {

// The path of "web-pages.json"; every operation reads it afresh.
struct WebPagesFile {
  std::filesystem::path path;
};

// A report's choices are keyed by the database (its identity, else the sharing host's
// fingerprint, else empty) and the report's name trimmed; compared byte for byte.
struct WebPageKey {
  std::string database;
  std::string report;
  bool operator==(const WebPageKey&) const = default;
};
WebPageKey web_page_key(std::string database, std::string_view report);

// Four empty lists when the file is missing, unreadable or not a Remembered record.
Remembered load_web_pages_file(const WebPagesFile& file);

// Each is one read-change-write under the file's lock. A failed write is journaled and the
// change lost; the command that asked still succeeds.
void remember_web_page_choice(const WebPagesFile& file, const WebPageKey& key, std::string path,
                              const JournalNote& journal);
void remember_template(const WebPagesFile& file, const std::optional<WebPageKey>& key, std::string path,
                       const JournalNote& journal);
void remember_saved_web_page(const WebPagesFile& file, const WebPageKey& key, std::string path,
                             const JournalNote& journal);

std::optional<std::string> web_page_saved_path(const WebPagesFile& file, const WebPageKey& key);
bool web_page_granted(const WebPagesFile& file, const WebPageKey& key, std::string_view path);
std::optional<std::string> template_to_use(const WebPagesFile& file, const WebPageKey& key, std::string_view asked);

// The file name, trimmed and in lower case, ends in ".html" or ".htm" after at least one character.
bool is_web_page_path(std::string_view path);

// The template's text: at most 2048 KB of UTF-8; the error is the reason it cannot be used.
velk::Expected<std::string, std::string> read_web_template(const std::filesystem::path& path);

// Checks the target and the template, renders the page, writes it beside the target as
// "html.part" and moves it over, then remembers where it went.
velk::Expected<SavedWebPage, WebPageRefusal> save_web_page_file(const WebPage& page,
                                                                const std::optional<std::string>& template_path,
                                                                const std::string& target, const WebPagesFile& file,
                                                                const AddedLinkKinds& added, const WebPageKey& key,
                                                                const JournalNote& journal);

}  // namespace velk::app
