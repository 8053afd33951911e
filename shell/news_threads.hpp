// One news thread per window: it watches the latest notice number of the window's database and
// nudges the page (window.__velkNews) whenever the number moved.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "shell/window_host.hpp"
#include "shell/window_layer.hpp"

namespace velk::shell {

// The loop's decision for one reading, kept apart so it can be tested without threads:
// nothing open forgets the last number; the first number after that is only a baseline; any
// change after that nudges with the new number. When a sharing host's news connection ends,
// the page is nudged once, with the highest number there is, so that it asks at once and learns
// that the host went away instead of finding out at its next save.
class NewsWatch {
 public:
  std::optional<std::uint64_t> observe(std::optional<std::uint64_t> latest, bool host_gone = false);

 private:
  std::optional<std::uint64_t> last_;
  bool told_gone_ = false;
};

class NewsThreads {
 public:
  static constexpr std::chrono::milliseconds pause{250};

  NewsThreads(WindowLayer& windows, WindowHost& host) : windows_(windows), host_(host) {}
  ~NewsThreads();  // stops every thread
  NewsThreads(const NewsThreads&) = delete;
  NewsThreads& operator=(const NewsThreads&) = delete;

  // Starts the thread of a window, replacing (and stopping) the one it had. For a label the
  // window layer does not know, the thread is stopped again at once.
  void attach(std::string_view label, std::shared_ptr<DeskHandle> desk);
  // Stops and joins the window's thread, if it has one.
  void stop(std::string_view label);
  bool running(std::string_view label) const;
  void stop_all();

 private:
  WindowLayer& windows_;
  WindowHost& host_;
  mutable std::mutex lock_;
  std::map<std::string, std::jthread, std::less<>> threads_;
};

}  // namespace velk::shell
