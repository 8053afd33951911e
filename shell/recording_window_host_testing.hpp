// A window host without windows that records what the shell asked of it; used by tests.
#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "shell/window_host.hpp"

namespace velk::shell {

class RecordingWindowHost : public WindowHost {
 public:
  struct HookCall {
    std::string label;
    PageHook hook;
    std::uint64_t number;
    bool operator==(const HookCall&) const = default;
  };

  // Windows that exist; hooks and window operations on others fail.
  std::set<std::string> windows{"main"};
  std::deque<std::optional<std::filesystem::path>> dialog_answers;
  std::deque<bool> question_answers;  // none left: the box is closed
  std::vector<Question> questions;

  HostResult set_title(std::string_view label, std::string_view title) override {
    std::scoped_lock hold(lock_);
    if (!windows.contains(std::string(label))) return std::unexpected(std::string("no such window"));
    titles.emplace_back(title);
    return {};
  }
  HostResult set_min_size(std::string_view, int width, int height) override {
    std::scoped_lock hold(lock_);
    min_sizes.emplace_back(width, height);
    return {};
  }
  velk::Expected<bool, std::string> is_full_screen(std::string_view) override { return full_screen; }
  HostResult set_full_screen(std::string_view, bool on) override {
    full_screen = on;
    return {};
  }
  HostResult set_zoom(std::string_view, double factor) override {
    zoom = factor;
    return {};
  }
  std::optional<double> desktop_text_scale() override { return text_scale; }
  HostResult set_print_page(std::string_view, const PrintPage& page) override {
    print_pages.push_back(page);
    return {};
  }
  HostResult open_window(std::string_view label, std::string_view title) override {
    std::scoped_lock hold(lock_);
    if (window_refusal) return std::unexpected(*window_refusal);
    windows.emplace(label);
    opened_windows.emplace_back(label, title);
    return {};
  }
  HostResult destroy_window(std::string_view label) override {
    std::scoped_lock hold(lock_);
    destroyed.emplace_back(label);
    return {};
  }
  void bring_forward(std::string_view label) override {
    std::scoped_lock hold(lock_);
    brought_forward.emplace_back(label);
  }
  bool call_page_hook(std::string_view label, PageHook hook, std::uint64_t number) override {
    std::scoped_lock hold(lock_);
    if (!windows.contains(std::string(label))) return false;
    hooks.push_back({std::string(label), hook, number});
    return true;
  }
  bool ask(const Question& question) override {
    questions.push_back(question);
    if (question_answers.empty()) return false;
    const bool answer = question_answers.front();
    question_answers.pop_front();
    return answer;
  }
  std::optional<std::filesystem::path> run_file_dialog(const DialogRequest& request) override {
    std::scoped_lock hold(lock_);
    dialogs.push_back(request);
    if (dialog_answers.empty()) return std::nullopt;
    auto answer = dialog_answers.front();
    dialog_answers.pop_front();
    return answer;
  }
  HostResult open_with_system(std::string_view address) override {
    std::scoped_lock hold(lock_);
    opened.emplace_back(address);
    return {};
  }

  std::vector<HookCall> hook_calls() {
    std::scoped_lock hold(lock_);
    return hooks;
  }

  std::vector<std::string> titles;
  std::vector<std::pair<int, int>> min_sizes;
  bool full_screen = false;
  double zoom = 1.0;
  std::vector<PrintPage> print_pages;
  std::optional<double> text_scale;
  std::vector<std::string> destroyed;
  std::vector<std::string> brought_forward;
  std::vector<HookCall> hooks;
  std::vector<DialogRequest> dialogs;
  std::vector<std::string> opened;
  std::vector<std::pair<std::string, std::string>> opened_windows;  // label, title
  std::optional<std::string> window_refusal;                        // set: new windows fail so

 private:
  std::mutex lock_;
};

}  // namespace velk::shell
