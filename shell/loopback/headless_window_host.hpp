// The window host of the loopback bridge: one window, "main", that lives in a browser tab. Page
// hooks travel as server-sent events; file dialogs are answered by the browser's chooser, or in
// a start for the browser tests first from a queue the test fills.
#pragma once

#include <deque>
#include <functional>
#include <mutex>

#include "core/json/content.hpp"
#include "shell/loopback/event_hub.hpp"
#include "shell/window_host.hpp"

namespace velk::shell {

class HeadlessWindowHost final : public WindowHost {
 public:
  explicit HeadlessWindowHost(EventHub& hub) : hub_(hub) {}

  HostResult set_title(std::string_view label, std::string_view title) override;
  HostResult set_min_size(std::string_view label, int width, int height) override;
  velk::Expected<bool, std::string> is_full_screen(std::string_view label) override;
  HostResult set_full_screen(std::string_view label, bool on) override;
  HostResult set_zoom(std::string_view label, double factor) override;
  std::optional<double> desktop_text_scale() override { return std::nullopt; }
  HostResult open_window(std::string_view label, std::string_view title) override;
  HostResult destroy_window(std::string_view label) override;
  void bring_forward(std::string_view) override {}
  bool call_page_hook(std::string_view label, PageHook hook, std::uint64_t number) override;
  std::optional<std::filesystem::path> run_file_dialog(const DialogRequest& request) override;
  // Answered from the same queue as the dialogs: a path is OK, null is Cancel. With none queued,
  // a question about a path opens the chooser there, and choosing that very path is OK; any
  // other question is Cancel.
  bool ask(const Question& question) override;
  HostResult open_with_system(std::string_view address) override;

  // Queues answers for the next dialogs: each a path text, or null for a cancelled dialog.
  // Anything else in the list refuses the whole list.
  velk::Expected<void, std::string> queue_dialog_answers(const core::json::Content& answers);

  // What shows a dialog once the queue is empty; without it a dialog answers nothing.
  using Chooser = std::function<std::optional<std::filesystem::path>(const DialogRequest&)>;
  void use_chooser(Chooser chooser) { chooser_ = std::move(chooser); }

 private:
  HostResult known(std::string_view label) const;
  EventHub& hub_;
  std::mutex lock_;
  bool full_screen_ = false;
  std::deque<std::optional<std::filesystem::path>> answers_;
  Chooser chooser_;
};

}  // namespace velk::shell
