// The window layer the shell runs on until the database-windows code arrives: windows have
// desks with nothing open, arrivals queue up, the journal and the file grants are kept.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <utility>

#include "shell/window_layer.hpp"

namespace velk::shell {

// Answers a request for a desk with nothing open; a test may put an engine of its own here.
using StandInEngine = std::function<EngineAnswer(const Json& command)>;

// {"error": "invalid", "data": {"message": "no database is open", "said": null}}.
Json nothing_open_error();

class PlaceholderWindowLayer final : public WindowLayer {
 public:
  explicit PlaceholderWindowLayer(StandInEngine engine = {});

  std::shared_ptr<DeskHandle> desk_for_window(std::string_view label) override;
  std::shared_ptr<DeskHandle> find_desk(std::string_view label) override;
  std::shared_ptr<DeskHandle> remove_window(std::string_view label) override;
  void record_data_folder(const std::filesystem::path& folder) override;
  std::optional<std::string> open_first_database(const StartInputs& start) override;
  std::optional<std::string> deliver_link(std::string_view link) override;
  std::vector<std::string> deliver_arrivals(const Arrivals& arrivals) override;
  std::optional<std::string> hand_over_link(std::string_view caller, std::string_view link) override;
  Arrivals take_arrivals(std::string_view label) override;
  void journal(std::string_view text) override;
  std::vector<std::string> report_journal() override { return journal_lines(); }
  void grant_write(std::string_view path) override;
  bool may_write(std::string_view path) override;
  void grant_template(std::string_view path) override;
  bool may_read_text_file(std::string_view path) override;

  std::vector<std::string> journal_lines() const;  // without their time stamps

 private:
  class Desk;
  std::shared_ptr<Desk> first_desk();

  StandInEngine engine_;
  std::mutex windows_lock_;
  std::vector<std::pair<std::string, std::shared_ptr<Desk>>> windows_;  // in the order they came
  mutable std::mutex journal_lock_;
  std::deque<std::string> journal_;
  std::mutex write_lock_;
  std::set<std::string, std::less<>> write_set_;
  std::mutex template_lock_;
  std::set<std::string, std::less<>> template_set_;
};

}  // namespace velk::shell
