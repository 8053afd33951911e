// Dispatching calls: the table, the window's desk, the arguments, then the body.
#include "shell/bridge/command_bridge.hpp"

#include <asio/post.hpp>
#include <asio/strand.hpp>
#include <asio/thread_pool.hpp>

#include <exception>
#include <optional>

#include "shell/calls/call_arguments.hpp"
#include "core/protocol/command_json.hpp"
#include "shell/bridge/window_command_table.hpp"
#include "shell/commands/window_handlers.hpp"

namespace velk::shell {

struct CommandBridge::Pools {
  // Sync calls: one serial queue (strand) per window over a few threads.
  asio::thread_pool sync{4};
  // Async calls: dialogs, network and long file work hold a thread while they wait.
  asio::thread_pool async{8};
  std::mutex lock;
  std::map<std::string, asio::strand<asio::thread_pool::executor_type>, std::less<>> queues;

  asio::strand<asio::thread_pool::executor_type> queue_of(std::string_view label) {
    std::scoped_lock hold(lock);
    auto it = queues.find(label);
    if (it == queues.end()) it = queues.emplace(std::string(label), asio::make_strand(sync.get_executor())).first;
    return it->second;
  }
};

CommandBridge::CommandBridge(Shell& shell) : shell_(shell), pools_(std::make_unique<Pools>()) {}

CommandBridge::~CommandBridge() { join(); }

void CommandBridge::join() {
  pools_->sync.join();
  pools_->async.join();
}

// `execute` with its command read straight from the call's text, where that reads it as the
// parsed value would; none where the call goes the general way.
std::optional<Reply> CommandBridge::execute_straight(std::string_view label, std::string_view name,
                                                     std::string_view arguments) {
  if (name != "execute") return std::nullopt;
  const WindowCommand* listed = find_command(name);
  if (listed == nullptr) return std::nullopt;
  std::optional<core::protocol::Command> command = core::protocol::command_straight_under_key(arguments, "command");
  if (!command) return std::nullopt;
  std::shared_ptr<DeskHandle> desk = shell_.windows().find_desk(label);
  if (!desk) return Reply::reject(std::string(window_closed_text));
  const CallArgs none;
  CallContext context{shell_, label, none, std::move(desk)};
  try {
    Answer<window_rows::EngineAnswerText> answer = execute_read_command(context, *command);
    if (!answer) return Reply::reject_text(std::move(answer.error().text));
    return Reply::resolve(*answer);
  } catch (const std::exception& e) {
    shell_.windows().journal(std::string("internal error in ") + std::string(name) + ": " + e.what());
    return Reply::reject(std::string("internal error: ") + e.what());
  }
}

Reply CommandBridge::call_text(std::string_view label, std::string_view name, std::string_view arguments) {
  // An engine request, the call made most, is read once from its text into the command.
  if (std::optional<Reply> done = execute_straight(label, name, arguments)) return std::move(*done);
  // Read once, as the parsed value the page sent; each argument is then read from it in place.
  auto parsed = core::json::parsed_value_from_text(arguments);
  if (!parsed)
    return Reply::reject("the arguments of " + std::string(name) + " are not JSON: " + parsed.error().text());
  const WindowCommand* listed = find_command(name);
  if (listed == nullptr) return Reply::reject(unknown_command_text(name));
  std::shared_ptr<DeskHandle> desk;
  if (listed->needs_desk) {
    desk = shell_.windows().find_desk(label);
    if (!desk) return Reply::reject(std::string(window_closed_text));
  }
  auto args = read_call_args(*listed, *parsed);
  if (!args) return Reply::reject(args.error());
  CallContext context{shell_, label, *args, std::move(desk)};
  try {
    return listed->handler(context);
  } catch (const std::exception& e) {
    // A library that throws must not take the bridge down; the page gets the failure.
    shell_.windows().journal(std::string("internal error in ") + std::string(name) + ": " + e.what());
    return Reply::reject(std::string("internal error: ") + e.what());
  }
}

void CommandBridge::post(std::string_view label, std::string_view name, std::function<void()> task) {
  const WindowCommand* listed = find_command(name);
  if (listed != nullptr && listed->runs == Runs::async) {
    asio::post(pools_->async, std::move(task));
  } else {
    asio::post(pools_->queue_of(label), std::move(task));
  }
}

void CommandBridge::invoke_text(std::string label, std::string name, std::string arguments,
                                std::function<void(Reply)> done) {
  post(label, name, [this, label, name, arguments = std::move(arguments), done = std::move(done)] {
    done(call_text(label, name, arguments));
  });
}

void CommandBridge::forget_window(std::string_view label) {
  std::scoped_lock hold(pools_->lock);
  // A strand's queued work keeps it alive; dropping the map entry only stops new calls reusing it.
  if (auto it = pools_->queues.find(label); it != pools_->queues.end()) pools_->queues.erase(it);
}

}  // namespace velk::shell
