// Running work on the GTK main thread from the shell's other threads.
#pragma once

#include <atomic>
#include <functional>

namespace velk::shell {

class MainThread {
 public:
  // True on the thread that runs the windows' event loop.
  static bool here();

  // Runs `work` on the main thread and waits for it; at once when already there. False when the
  // event loop ended before the work could run.
  bool run(std::function<void()> work);

  // Queues `work` for the main thread without waiting.
  static void post(std::function<void()> work);

  // The event loop has ended: calls that wait give up.
  void close() { closed_ = true; }
  bool closed() const { return closed_; }

 private:
  std::atomic<bool> closed_{false};
};

}  // namespace velk::shell
