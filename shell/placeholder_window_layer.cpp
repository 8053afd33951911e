// The stand-in window layer: desks with nothing open.
#include "shell/placeholder_window_layer.hpp"

#include <algorithm>

namespace velk::shell {

std::string ungranted_path_message(std::string_view path) {
  return std::string(path) + " was not chosen in a file dialog, so it is not written or read";
}

Json nothing_open_error() {
  return Json{{"error", "invalid"}, {"data", {{"message", "no database is open"}, {"said", nullptr}}}};
}

class PlaceholderWindowLayer::Desk final : public DeskHandle {
 public:
  explicit Desk(const StandInEngine& engine) : engine_(engine) {}
  EngineAnswer run_command(const Json& command) override {
    if (engine_) return engine_(command);
    return std::unexpected(nothing_open_error());
  }
  std::optional<std::uint64_t> latest_notice_number() override { return std::nullopt; }
  ArrivalsQueue arrivals;

 private:
  StandInEngine engine_;
};

PlaceholderWindowLayer::PlaceholderWindowLayer(StandInEngine engine) : engine_(std::move(engine)) {}

std::shared_ptr<DeskHandle> PlaceholderWindowLayer::desk_for_window(std::string_view label) {
  std::scoped_lock hold(windows_lock_);
  for (auto& [l, desk] : windows_) {
    if (l == label) return desk;
  }
  windows_.emplace_back(std::string(label), std::make_shared<Desk>(engine_));
  return windows_.back().second;
}

std::shared_ptr<DeskHandle> PlaceholderWindowLayer::find_desk(std::string_view label) {
  std::scoped_lock hold(windows_lock_);
  for (auto& [l, desk] : windows_) {
    if (l == label) return desk;
  }
  return nullptr;
}

std::shared_ptr<DeskHandle> PlaceholderWindowLayer::remove_window(std::string_view label) {
  std::scoped_lock hold(windows_lock_);
  auto it = std::find_if(windows_.begin(), windows_.end(), [&](const auto& w) { return w.first == label; });
  if (it == windows_.end()) return nullptr;
  std::shared_ptr<DeskHandle> desk = std::move(it->second);
  windows_.erase(it);
  return desk;
}

void PlaceholderWindowLayer::record_data_folder(const std::filesystem::path&) {}

std::optional<std::string> PlaceholderWindowLayer::open_first_database(const StartInputs&) { return std::nullopt; }

std::shared_ptr<PlaceholderWindowLayer::Desk> PlaceholderWindowLayer::first_desk() {
  std::scoped_lock hold(windows_lock_);
  return windows_.empty() ? nullptr : windows_.front().second;
}

std::optional<std::string> PlaceholderWindowLayer::deliver_link(std::string_view link) {
  journal("a link arrived");
  // No window has a database open, so no window's database is the one the link names.
  std::string label;
  std::shared_ptr<Desk> desk;
  {
    std::scoped_lock hold(windows_lock_);
    if (windows_.empty()) return std::nullopt;
    label = windows_.front().first;
    desk = windows_.front().second;
  }
  desk->arrivals.add_link(link);
  return label;
}

std::vector<std::string> PlaceholderWindowLayer::deliver_arrivals(const Arrivals& arrivals) {
  if (!arrivals.links.empty()) journal("a link arrived");
  if (arrivals.empty()) return {};
  std::string label;
  std::shared_ptr<Desk> desk;
  {
    std::scoped_lock hold(windows_lock_);
    if (windows_.empty()) return {};
    label = windows_.front().first;
    desk = windows_.front().second;
  }
  for (const std::string& link : arrivals.links) desk->arrivals.add_link(link);
  for (const std::string& file : arrivals.files) desk->arrivals.add_file(file);
  for (const NewDatabase& d : arrivals.new_databases) desk->arrivals.add_new_database(d);
  return {label};
}

std::optional<std::string> PlaceholderWindowLayer::hand_over_link(std::string_view, std::string_view) {
  return std::nullopt;  // no other window has a database open
}

Arrivals PlaceholderWindowLayer::take_arrivals(std::string_view label) {
  std::shared_ptr<Desk> desk;
  {
    std::scoped_lock hold(windows_lock_);
    for (auto& [l, d] : windows_) {
      if (l == label) desk = d;
    }
  }
  return desk ? desk->arrivals.take() : Arrivals{};
}

void PlaceholderWindowLayer::journal(std::string_view text) {
  std::scoped_lock hold(journal_lock_);
  journal_.emplace_back(text);
  while (journal_.size() > 400) journal_.pop_front();
}

std::vector<std::string> PlaceholderWindowLayer::journal_lines() const {
  std::scoped_lock hold(journal_lock_);
  return {journal_.begin(), journal_.end()};
}

void PlaceholderWindowLayer::grant_write(std::string_view path) {
  std::scoped_lock hold(write_lock_);
  write_set_.emplace(path);
}

bool PlaceholderWindowLayer::may_write(std::string_view path) {
  std::scoped_lock hold(write_lock_);
  auto it = write_set_.find(path);
  if (it == write_set_.end()) return false;
  write_set_.erase(it);
  return true;
}

void PlaceholderWindowLayer::grant_template(std::string_view path) {
  std::scoped_lock hold(template_lock_);
  template_set_.emplace(path);
}

bool PlaceholderWindowLayer::may_read_text_file(std::string_view path) {
  std::scoped_lock hold(template_lock_);
  auto it = template_set_.find(path);
  if (it == template_set_.end()) return false;
  template_set_.erase(it);
  return true;
}

}  // namespace velk::shell
