// What arrives for a window from outside (links, files, new databases) and its queue.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.hpp"

namespace velk::shell {

struct NewDatabase {
  std::string path;
  std::string display_name;
  bool operator==(const NewDatabase&) const = default;
};

constexpr auto describe(core::json::For<NewDatabase>) {
  namespace j = core::json;
  return j::record("NewDatabase", j::member("path", &NewDatabase::path),
                   j::member("display_name", &NewDatabase::display_name));
}

struct Arrivals {
  std::vector<std::string> links;
  std::vector<std::string> files;
  std::vector<NewDatabase> new_databases;

  bool empty() const { return links.empty() && files.empty() && new_databases.empty(); }
  bool operator==(const Arrivals&) const = default;
};

constexpr auto describe(core::json::For<Arrivals>) {
  namespace j = core::json;
  return j::record("Arrivals", j::member("links", &Arrivals::links), j::member("files", &Arrivals::files),
                   j::member("new_databases", &Arrivals::new_databases));
}

// A start argument is a link when, trimmed, it begins with "velk:" in any case; the link is
// the trimmed text.
std::optional<std::string> start_argument_link(std::string_view argument);

// The links among start arguments, in order, trimmed.
std::vector<std::string> start_links(const std::vector<std::string>& arguments);

// What a second start hands over: its links; then each other argument that is not an option
// ("-..."), not blank: made absolute against the working folder; a folder stands for
// "My Database.vlk" in it (a file to open when it exists, else a new database "My Database").
Arrivals second_start_arrivals(const std::vector<std::string>& arguments, const std::filesystem::path& working_folder);

// A window's queue: only links in the velk scheme (trimmed), each text once, at most 20 of
// each list; anything else is dropped without a word.
class ArrivalsQueue {
 public:
  static constexpr std::size_t most_waiting = 20;

  bool add_link(std::string_view link);
  bool add_file(std::string_view path);
  bool add_new_database(NewDatabase database);
  Arrivals take();  // empties the queue

 private:
  std::mutex lock_;
  Arrivals waiting_;
};

}  // namespace velk::shell
