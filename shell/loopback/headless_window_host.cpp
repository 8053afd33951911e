// The loopback bridge's stand-in window.
#include "shell/loopback/headless_window_host.hpp"

#include "core/json/path_text.hpp"
#include "shell/system_opener.hpp"

namespace velk::shell {

HostResult HeadlessWindowHost::known(std::string_view label) const {
  if (label != "main") return std::unexpected(std::string("there is no window ") + std::string(label));
  return {};
}

HostResult HeadlessWindowHost::set_title(std::string_view label, std::string_view) { return known(label); }
HostResult HeadlessWindowHost::set_min_size(std::string_view label, int, int) { return known(label); }
HostResult HeadlessWindowHost::set_zoom(std::string_view label, double) { return known(label); }
HostResult HeadlessWindowHost::open_window(std::string_view, std::string_view) {
  // The browser's tab is the one window; further windows are the browser's own tabs.
  return std::unexpected(std::string("a browser page has no other windows to open"));
}

HostResult HeadlessWindowHost::destroy_window(std::string_view label) { return known(label); }

velk::Expected<bool, std::string> HeadlessWindowHost::is_full_screen(std::string_view label) {
  if (auto k = known(label); !k) return std::unexpected(k.error());
  std::scoped_lock hold(lock_);
  return full_screen_;
}

HostResult HeadlessWindowHost::set_full_screen(std::string_view label, bool on) {
  if (auto k = known(label); !k) return k;
  std::scoped_lock hold(lock_);
  full_screen_ = on;
  return {};
}

bool HeadlessWindowHost::call_page_hook(std::string_view label, PageHook hook, std::uint64_t number) {
  if (label != "main") return false;
  return hub_.publish(page_hook_event(hook, number)) > 0;
}

std::optional<std::filesystem::path> HeadlessWindowHost::run_file_dialog(const DialogRequest& request) {
  {
    std::scoped_lock hold(lock_);
    if (!answers_.empty()) {
      auto answer = std::move(answers_.front());
      answers_.pop_front();
      return answer;
    }
  }
  return chooser_ ? chooser_(request) : std::nullopt;
}

bool HeadlessWindowHost::ask(const Question& question) {
  {
    std::scoped_lock hold(lock_);
    if (!answers_.empty()) {
      const bool ok = answers_.front().has_value();
      answers_.pop_front();
      return ok;
    }
  }
  if (!chooser_ || !question.path || question.path->empty()) return false;
  // The person confirms the typed path in the chooser they choose files with, where they see what is there.
  // The same path however it is written: "..", "." and a closing separator do not make another one.
  const auto plain = [](const std::filesystem::path& p) {
    std::filesystem::path normal = p.lexically_normal();
    if (!normal.has_filename() && normal != normal.root_path()) normal = normal.parent_path();
    return normal;
  };
  const std::filesystem::path asked = plain(*question.path);
  DialogRequest request;
  request.kind = question.path_is_folder ? DialogKind::folder : DialogKind::open_file;
  request.folder = question.path_is_folder ? asked : asked.parent_path();
  if (!question.path_is_folder) request.file_name = asked.filename().string();
  const std::optional<std::filesystem::path> chosen = chooser_(request);
  if (!chosen) return false;
  std::error_code failed;
  return plain(*chosen) == asked || std::filesystem::equivalent(*chosen, asked, failed);
}

HostResult HeadlessWindowHost::open_with_system(std::string_view address) { return open_with_default_program(address); }

velk::Expected<void, std::string> HeadlessWindowHost::queue_dialog_answers(const core::json::Content& answers) {
  const auto* list = std::get_if<core::json::Content::Seq>(&answers.node);
  if (list == nullptr) return std::unexpected(std::string("the dialog answers are not a list"));
  std::deque<std::optional<std::filesystem::path>> read;
  for (const core::json::Content& a : *list) {
    const auto* text = std::get_if<std::string>(&a.node);
    if (a.is_null())
      read.emplace_back(std::nullopt);
    else if (text != nullptr && !text->empty())
      read.emplace_back(core::json::path_of_text(*text));  // as the page carries a path, byte for byte
    else
      return std::unexpected(std::string("each dialog answer is a path text or null"));
  }
  std::scoped_lock hold(lock_);
  for (auto& a : read) answers_.push_back(std::move(a));
  return {};
}

}  // namespace velk::shell
