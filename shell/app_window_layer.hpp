// The window layer the shell runs on: the app's registry of windows and desks, each desk's engine
// reached with the page's JSON, plus each window's arrivals, the journal and the file grants.
#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "app/file_grants.hpp"
#include "app/journal.hpp"
#include "app/desk/windows.hpp"
#include "shell/window_layer.hpp"

namespace velk::shell {

class AppWindowLayer final : public WindowLayer {
 public:
  // `release` is this program's version, written into presence notes; `error_line` receives the
  // "Velkora: ..." lines of the first window's start. Without a factory, core's engine is used.
  explicit AppWindowLayer(std::string release, std::function<void(std::string_view)> error_line = {},
                          app::EngineFactory make_engine = {});

  std::shared_ptr<DeskHandle> desk_for_window(std::string_view label) override;
  std::shared_ptr<DeskHandle> find_desk(std::string_view label) override;
  std::shared_ptr<DeskHandle> remove_window(std::string_view label) override;
  void record_data_folder(const std::filesystem::path& folder) override;
  std::optional<std::string> open_first_database(const StartInputs& start) override;
  std::optional<std::string> deliver_link(std::string_view link) override;
  std::vector<std::string> deliver_arrivals(const Arrivals& arrivals) override;
  std::optional<std::string> hand_over_link(std::string_view caller, std::string_view link) override;
  Arrivals take_arrivals(std::string_view label) override;
  OpenAnswer open_database(std::string_view label, const app::OpenRequest& request) override;
  OpenAnswer create_database(std::string_view label, const std::string& path, const std::string& display_name) override;
  NewWindowAnswer open_in_new_window(std::string_view label, const std::string& path) override;
  std::vector<app::RecentDatabase> recent_databases(std::string_view label, bool for_links) override;
  velk::Expected<void, std::string> forget_recent_database(std::string_view label, const std::string& path) override;
  std::optional<app::StartNotice> start_notice(std::string_view label) override;
  std::optional<app::OpenReport> open_report(std::string_view label) override;
  velk::Expected<app::ConnectedHost, app::SharingError> connect_to_host(
      std::string_view label, const app::NearbyHost& host, const std::string& login,
      const core::people::PasswordText& password) override;
  velk::Expected<app::JoinOutcome, app::JoinRefusal> join_shared_here(
      std::string_view label, const std::string& path, const std::string& login,
      const core::people::PasswordText& password) override;
  OpenAnswer disconnect_from_host(std::string_view label) override;
  void journal(std::string_view text) override;
  std::vector<std::string> report_journal() override;
  void grant_write(std::string_view path) override;
  bool may_write(std::string_view path) override;
  void grant_open(std::string_view path) override;
  bool may_open(std::string_view label, std::string_view path) override;
  void grant_template(std::string_view path) override;
  bool may_read_text_file(std::string_view path) override;
  void grant_import(std::vector<std::string> paths) override;
  bool may_import(std::string_view path) override;
  void grant_message_folder(std::string_view folder) override;
  bool may_read_message_folder(std::string_view folder) override;

  std::vector<std::string> journal_lines() const;  // without their time stamps
  app::Windows& registry() { return windows_; }

 private:
  std::shared_ptr<ArrivalsQueue> arrivals_of(std::string_view label, bool make);
  std::shared_ptr<DeskHandle> handle(std::shared_ptr<app::Desk> desk);

  app::Journal journal_;
  app::Windows windows_;
  std::mutex arrivals_lock_;
  std::map<std::string, std::shared_ptr<ArrivalsQueue>, std::less<>> arrivals_;
  app::FileGrants grants_;
};

}  // namespace velk::shell
