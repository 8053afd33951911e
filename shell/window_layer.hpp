// What the shell needs of the window layer: the registry of windows and their desks, the
// engine road of a window, arrivals, the journal and the file grants. The database-windows
// code implements it; until then the placeholder layer stands in.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/arrivals/arrivals.hpp"
#include "shell/json_tree.hpp"

namespace velk::shell {

// The engine's answer to one request: its Response as JSON, or its CommandError as JSON.
using EngineAnswer = std::expected<Json, Json>;

// One window's desk, held by a command for as long as it runs.
class DeskHandle {
 public:
  virtual ~DeskHandle() = default;
  // Runs one engine request (a Command as JSON, already read) on the window's database or
  // its sharing host; with nothing open, the CommandError invalid "no database is open".
  virtual EngineAnswer run_command(const Json& command) = 0;
  // The latest notice number of the window's database, or nothing when none is open.
  virtual std::optional<std::uint64_t> latest_notice_number() = 0;
};

// What start-up hands the window layer to open the first window's database.
struct StartInputs {
  std::vector<std::string> arguments;          // the command line without the program
  std::optional<std::string> velk_database;    // VELK_DATABASE when set and valid text
  std::filesystem::path data_folder;           // the application-data folder
};

class WindowLayer {
 public:
  virtual ~WindowLayer() = default;

  virtual std::shared_ptr<DeskHandle> desk_for_window(std::string_view label) = 0;  // made when missing
  virtual std::shared_ptr<DeskHandle> find_desk(std::string_view label) = 0;
  // Removes the window; answers its desk, whose last reference releases the database.
  virtual std::shared_ptr<DeskHandle> remove_window(std::string_view label) = 0;

  virtual void record_data_folder(const std::filesystem::path& folder) = 0;
  // Opens the main window's first database; answers the source of a restore applied while
  // opening, when there was one.
  virtual std::optional<std::string> open_first_database(const StartInputs& start) = 0;

  // Arrivals: each answers the labels of the windows that received something.
  virtual std::optional<std::string> deliver_link(std::string_view link) = 0;
  virtual std::vector<std::string> deliver_arrivals(const Arrivals& arrivals) = 0;
  virtual std::optional<std::string> hand_over_link(std::string_view caller, std::string_view link) = 0;
  virtual Arrivals take_arrivals(std::string_view label) = 0;

  virtual void journal(std::string_view text) = 0;

  // File grants: one pick allows one write (or one read of a template); exact text compared.
  virtual void grant_write(std::string_view path) = 0;
  virtual bool may_write(std::string_view path) = 0;
  virtual void grant_template(std::string_view path) = 0;
  virtual bool may_read_text_file(std::string_view path) = 0;
};

// "… was not chosen in a file dialog, so it is not written or read".
std::string ungranted_path_message(std::string_view path);

}  // namespace velk::shell
