// The window registry: desks by label, and one window per database file.
#include "app/desk/windows.hpp"

#include <algorithm>

#include "app/links/record_links.hpp"
#include "net/tls/identity.hpp"

namespace velk::app {

Windows::Windows(std::shared_ptr<DeskServices> services) : services_(std::move(services)) {}

std::shared_ptr<Desk> Windows::make_desk() {
  std::optional<std::filesystem::path> recent;
  {
    std::scoped_lock hold(template_lock_);
    recent = recent_path_;
  }
  return std::make_shared<Desk>(local_caller(), services_, std::move(recent));
}

std::shared_ptr<Desk> Windows::desk_for_window(std::string_view label) {
  std::scoped_lock hold(lock_);
  for (const Entry& e : entries_) {
    if (e.label == label) return e.desk;
  }
  entries_.push_back({std::string(label), make_desk()});
  return entries_.back().desk;
}

std::shared_ptr<Desk> Windows::find_desk(std::string_view label) {
  std::scoped_lock hold(lock_);
  for (const Entry& e : entries_) {
    if (e.label == label) return e.desk;
  }
  return nullptr;
}

std::shared_ptr<Desk> Windows::remove_window(std::string_view label) {
  std::scoped_lock hold(lock_);
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.label == label; });
  if (it == entries_.end()) return nullptr;
  std::shared_ptr<Desk> desk = std::move(it->desk);
  entries_.erase(it);
  return desk;
}

void Windows::record_data_folder(const std::filesystem::path& folder) {
  std::scoped_lock hold(template_lock_);
  recent_path_ = folder / "recent.json";
}

std::optional<std::string> Windows::holder_locked(const std::filesystem::path& path,
                                                  std::optional<std::string_view> except) {
  for (const Entry& e : entries_) {
    if (except && e.label == *except) continue;
    if (e.desk->holds_database(path)) return e.label;
  }
  for (const Opening& o : openings_) {
    if (except && o.label == *except) continue;
    if (same_database_path(o.path, path)) return o.label;
  }
  return std::nullopt;
}

std::optional<std::string> Windows::window_holding_database(const std::filesystem::path& path,
                                                            std::optional<std::string_view> except) {
  std::scoped_lock hold(lock_);
  return holder_locked(path, except);
}

template <class Open>
velk::Expected<OpenReport, WindowError> Windows::open_guarded(std::string_view label, const std::filesystem::path& path,
                                                              Open open) {
  std::shared_ptr<Desk> desk = find_desk(label);
  if (!desk) return std::unexpected(window_error::NothingOpen{});
  {
    std::scoped_lock hold(lock_);
    if (auto other = holder_locked(path, label)) return std::unexpected(window_error::OpenInAnotherWindow{*other});
    openings_.push_back({path, std::string(label)});
  }
  // The file is opened without the registry lock: other windows go on meanwhile.
  auto opened = open(*desk);
  std::scoped_lock hold(lock_);
  std::erase_if(openings_, [&](const Opening& o) { return o.label == label && o.path == path; });
  return opened;
}

velk::Expected<OpenReport, WindowError> Windows::desk_open_database(std::string_view label,
                                                                    const OpenRequest& request) {
  return open_guarded(label, request.path, [&](Desk& desk) { return desk.open(request); });
}

velk::Expected<OpenReport, WindowError> Windows::desk_create_database(std::string_view label,
                                                                      const std::filesystem::path& path,
                                                                      std::string_view display_name) {
  return open_guarded(label, path, [&](Desk& desk) { return desk.create(path, display_name); });
}

std::optional<std::string> Windows::window_with_host(std::string_view fingerprint,
                                                     std::optional<std::string_view> except) {
  std::scoped_lock hold(lock_);
  for (const Entry& e : entries_) {
    if (except && e.label == *except) continue;
    if (e.desk->host_fingerprint() == fingerprint) return e.label;
  }
  return std::nullopt;
}

velk::Expected<ConnectedHost, SharingError> Windows::desk_connect_to_host(std::string_view label,
                                                                          const NearbyHost& host,
                                                                          const std::string& login,
                                                                          const core::people::PasswordText& password) {
  std::shared_ptr<Desk> desk = find_desk(label);
  if (!desk) return std::unexpected(SharingError{sharing_error::NoDatabase{}});
  if (auto other = window_with_host(host.fingerprint, label))
    return std::unexpected(SharingError{sharing_error::OpenElsewhere{*other}});
  return desk->connect_to_host(host, login, password);
}

velk::Expected<JoinOutcome, JoinRefusal> Windows::desk_join_shared_here(std::string_view label,
                                                                        const std::filesystem::path& path,
                                                                        const std::string& login,
                                                                        const core::people::PasswordText& password) {
  auto elsewhere = [](std::string other) {
    return std::unexpected(JoinRefusal{open_error_reply(window_error::OpenInAnotherWindow{other}), other});
  };
  std::shared_ptr<Desk> desk = find_desk(label);
  if (!desk) return std::unexpected(JoinRefusal{open_error_reply(window_error::NothingOpen{}), std::nullopt});
  if (auto other = window_holding_database(path, label)) return elsewhere(*other);
  if (auto fingerprint = net::host_fingerprint(path)) {
    if (auto other = window_with_host(*fingerprint, label)) return elsewhere(*other);
  }
  {
    std::scoped_lock hold(lock_);
    if (auto other = holder_locked(path, label)) return elsewhere(*other);
    openings_.push_back({path, std::string(label)});
  }
  auto joined = desk->join_shared_here(path, login, password);
  {
    std::scoped_lock hold(lock_);
    std::erase_if(openings_, [&](const Opening& o) { return o.label == label && o.path == path; });
  }
  if (!joined) return std::unexpected(JoinRefusal{std::move(joined.error()), std::nullopt});
  return std::move(*joined);
}

velk::Expected<OpenReport, WindowError> Windows::desk_disconnect(std::string_view label) {
  std::shared_ptr<Desk> desk = find_desk(label);
  if (!desk) return std::unexpected(window_error::NothingOpen{});
  // The own database is opened under the registry's guard, so no other window gets it meanwhile.
  if (auto own = desk->own_database()) {
    return open_guarded(label, *own, [](Desk& d) { return d.return_to_own_database(); });
  }
  return desk->return_to_own_database();
}

bool Windows::label_taken_locked(std::string_view label) const {
  return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.label == label; }) ||
         std::any_of(openings_.begin(), openings_.end(), [&](const Opening& o) { return o.label == label; });
}

std::string Windows::next_window_label_locked() const {
  if (!label_taken_locked("main")) return "main";
  for (int n = 2;; ++n) {
    std::string label = "window-" + std::to_string(n);
    if (!label_taken_locked(label)) return label;
  }
}

velk::Expected<std::optional<NewWindow>, WindowError> Windows::open_in_new_desk(std::string_view label,
                                                                                const OpenRequest& request) {
  if (std::shared_ptr<Desk> own = find_desk(label); own && own->holds_database(request.path)) return std::nullopt;
  std::string new_label;
  {
    std::scoped_lock hold(lock_);
    if (auto other = holder_locked(request.path, label))
      return std::unexpected(window_error::OpenInAnotherWindow{*other});
    new_label = next_window_label_locked();
    openings_.push_back({request.path, new_label});
  }
  std::shared_ptr<Desk> desk = make_desk();
  auto opened = desk->open(request);
  std::scoped_lock hold(lock_);
  std::erase_if(openings_, [&](const Opening& o) { return o.label == new_label; });
  if (!opened) return std::unexpected(opened.error());
  entries_.push_back({new_label, std::move(desk)});
  return NewWindow{new_label, std::move(*opened)};
}

std::optional<std::string> Windows::first_window() {
  std::scoped_lock hold(lock_);
  if (entries_.empty()) return std::nullopt;
  return entries_.front().label;
}

std::vector<std::string> Windows::labels() {
  std::scoped_lock hold(lock_);
  std::vector<std::string> out;
  for (const Entry& e : entries_) out.push_back(e.label);
  return out;
}

std::optional<std::string> Windows::window_for_link(std::string_view link, std::optional<std::string_view> except) {
  const auto id = record_link_database(link);
  if (!id) return std::nullopt;
  std::scoped_lock hold(lock_);
  for (const Entry& e : entries_) {
    if (except && e.label == *except) continue;
    const auto own = e.desk->database_id();
    if (own && normalize_database_id(*own) == id) return e.label;
  }
  return std::nullopt;
}

}  // namespace velk::app
