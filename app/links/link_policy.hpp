// Which addresses a record's link may hand to the system, the kinds file the person extends,
// and opening a link.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/journal.hpp"
#include "app/app_data/link_kinds.hpp"
#include "core/expected.hpp"

namespace velk::app {

namespace link_verdict {
struct NotAnAddress {};
struct NeverOpened {
  std::string kind;
};
struct NotAdded {
  std::string kind;
};
struct Itself {};
struct Open {};
struct File {};
}  // namespace link_verdict

using LinkVerdict = std::variant<link_verdict::NotAnAddress, link_verdict::NeverOpened, link_verdict::NotAdded,
                                 link_verdict::Itself, link_verdict::Open, link_verdict::File>;

LinkVerdict classify_link(std::string_view address, const std::vector<std::string>& added);

// The extension is one of the program file types, the file carries an execute bit, starts with
// "#!", is a desktop entry, or GIO's content type calls it executable. A folder is no program.
bool is_program_file(const std::filesystem::path& path);

// The refusal text of NotAnAddress, NeverOpened, NotAdded and Itself; `address` is trimmed.
std::string link_refusal_text(const LinkVerdict& verdict, std::string_view address);

// The refusal text for a new kind, or nothing when it may be added.
velk::Expected<void, std::string> check_new_link_kind(std::string_view name, const std::vector<std::string>& added);

// The stored list; empty on any failure.
std::vector<std::string> read_link_kinds_file(const std::filesystem::path& file);
// Two-space indented, one entry a line, written beside itself as "link-kinds.json.part" and
// renamed over the file.
velk::Expected<void, std::string> write_link_kinds_file(const std::filesystem::path& file,
                                                        const std::vector<std::string>& added);

// The path of "link-kinds.json" in the application-data folder; every operation reads it afresh.
struct LinkKindsFile {
  std::filesystem::path path;
};

LinkKinds link_kinds_of(const LinkKindsFile& file);
// Read, change and write under one lock on "link-kinds.json.lock", which also keeps out another
// running copy; a failed write is journaled.
velk::Expected<LinkKinds, std::string> add_link_kind_entry(const LinkKindsFile& file, std::string_view name,
                                                           const JournalNote& journal);
velk::Expected<LinkKinds, std::string> remove_link_kind_entry(const LinkKindsFile& file, std::string_view name,
                                                              const JournalNote& journal);

// Hands an address (a URL) or a local file to the system; the error is the opener's text.
struct SystemOpener {
  std::function<velk::Expected<void, std::string>(const std::string& url)> open_url;
  std::function<velk::Expected<void, std::string>(const std::filesystem::path& file)> open_file;
};

// The open_link command: classifies, checks a file link's file, journals and hands it over.
velk::Expected<void, std::string> open_link(std::string_view url, const std::vector<std::string>& added,
                                            const SystemOpener& opener, const JournalNote& journal);

// A file URL's local path: "file:///a%20b" or "file://localhost/a" give "/a b" and "/a".
// Errors are the refusal texts of a malformed file address and of a file on another computer.
velk::Expected<std::filesystem::path, std::string> file_url_path(std::string_view url);

}  // namespace velk::app
