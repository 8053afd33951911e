// The registry of windows: window label to desk, the databases being opened at this moment, and
// the rule that one database file is worked in by one window only.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/desk/desk.hpp"
#include "core/expected.hpp"

namespace velk::app {

// A refused join: the page's error, and the window to bring forward when another one has the file
// or works with its host.
struct JoinRefusal {
  core::value::CommandError error;
  std::optional<std::string> other_window;
};

struct NewWindow {
  std::string label;
  OpenReport report;
};

class Windows {
 public:
  explicit Windows(std::shared_ptr<DeskServices> services);

  // The label's desk, made and registered when the label has none.
  std::shared_ptr<Desk> desk_for_window(std::string_view label);
  std::shared_ptr<Desk> find_desk(std::string_view label);
  // Takes the window out; the last holder of the desk lets its database go.
  std::shared_ptr<Desk> remove_window(std::string_view label);
  // Where "recent.json" lies, for desks made from now on.
  void record_data_folder(const std::filesystem::path& folder);

  // Opening or creating in a window: refused with the other window's label when another window
  // holds the file or is opening it right now.
  velk::Expected<OpenReport, WindowError> desk_open_database(std::string_view label, const OpenRequest& request);
  velk::Expected<OpenReport, WindowError> desk_create_database(std::string_view label,
                                                               const std::filesystem::path& path,
                                                               std::string_view display_name);
  // None when the calling window has the file open already; else the new window's label and
  // record (its desk is registered only once the database opened).
  velk::Expected<std::optional<NewWindow>, WindowError> open_in_new_desk(std::string_view label,
                                                                         const OpenRequest& request);

  // The window working with the host of that fingerprint (connected to it, or sharing as it),
  // passing over `except`.
  std::optional<std::string> window_with_host(std::string_view fingerprint, std::optional<std::string_view> except);
  // Connecting a window: refused with the other window's label when another window works with
  // that host already.
  velk::Expected<ConnectedHost, SharingError> desk_connect_to_host(std::string_view label, const NearbyHost& host,
                                                                   const std::string& login,
                                                                   const core::people::PasswordText& password);
  // Joining a database another program of this computer shares, guarded like an opening.
  velk::Expected<JoinOutcome, JoinRefusal> desk_join_shared_here(std::string_view label,
                                                                 const std::filesystem::path& path,
                                                                 const std::string& login,
                                                                 const core::people::PasswordText& password);
  // Back from a host to the window's own database: refused with the other window's label when
  // another window holds that file now.
  velk::Expected<OpenReport, WindowError> desk_disconnect(std::string_view label);

  std::optional<std::string> first_window();
  std::vector<std::string> labels();
  // The window whose database the record link names, passing over `except`.
  std::optional<std::string> window_for_link(std::string_view link, std::optional<std::string_view> except);
  // The window holding or opening the file, passing over `except`.
  std::optional<std::string> window_holding_database(const std::filesystem::path& path,
                                                     std::optional<std::string_view> except);

  const std::shared_ptr<DeskServices>& services() const { return services_; }

 private:
  struct Entry {
    std::string label;
    std::shared_ptr<Desk> desk;
  };
  struct Opening {
    std::filesystem::path path;
    std::string label;
  };
  std::shared_ptr<Desk> make_desk();
  std::optional<std::string> holder_locked(const std::filesystem::path& path, std::optional<std::string_view> except);
  bool label_taken_locked(std::string_view label) const;
  // "main" when no window or opening has it, else "window-N" for the smallest free N from 2.
  std::string next_window_label_locked() const;
  template <class Open>
  velk::Expected<OpenReport, WindowError> open_guarded(std::string_view label, const std::filesystem::path& path,
                                                       Open open);

  std::shared_ptr<DeskServices> services_;
  std::mutex template_lock_;
  std::optional<std::filesystem::path> recent_path_;
  std::mutex lock_;  // over entries_ and openings_
  std::vector<Entry> entries_;
  std::vector<Opening> openings_;
};

}  // namespace velk::app
