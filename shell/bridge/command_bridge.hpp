// The command bridge: finds a call's command, reads its arguments, runs it and answers once.
// Sync commands of a window run one after another on that window's serial queue, so a window
// that waits for the engine or the network never freezes the others; async commands run as
// tasks on a pool of their own.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "shell/calls/reply.hpp"
#include "shell/shell.hpp"

namespace velk::shell {

class CommandBridge {
 public:
  explicit CommandBridge(Shell& shell);
  ~CommandBridge();  // waits for the calls under way
  CommandBridge(const CommandBridge&) = delete;
  CommandBridge& operator=(const CommandBridge&) = delete;

  // Returns at once; `done` is called exactly once, on a worker thread. The arguments are their JSON
  // text as the page wrote it.
  void invoke_text(std::string label, std::string name, std::string arguments, std::function<void(Reply)> done);

  // Runs a call to its end on the calling thread (what each worker does).
  Reply call_text(std::string_view label, std::string_view name, std::string_view arguments);

  // Waits for every call under way; later calls are not run.
  void join();

  // Drops a destroyed window's queue once its calls have run.
  void forget_window(std::string_view label);

 private:
  // Onto the window's serial queue, or the async pool for the commands that run there.
  void post(std::string_view label, std::string_view name, std::function<void()> task);
  std::optional<Reply> execute_straight(std::string_view label, std::string_view name, std::string_view arguments);

  struct Pools;
  Shell& shell_;
  std::unique_ptr<Pools> pools_;
};

}  // namespace velk::shell
