// The loopback bridge: an HTTP/1.1 server over Asio on 127.0.0.1.
#include "shell/loopback/loopback_server.hpp"

// g++ 12 takes the sized delete of Asio's coroutine frames for a mismatch with their allocator.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <asio/this_coro.hpp>
#include <asio/signal_set.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <exception>
#include <map>
#include <memory>

#include "shell/app_context.hpp"
#include "shell/bridge/command_bridge.hpp"
#include "shell/loopback/browser_chooser.hpp"
#include "shell/loopback/chooser_routes.hpp"
#include "shell/loopback/event_hub.hpp"
#include "shell/loopback/headless_window_host.hpp"
#include "shell/loopback/http_message.hpp"
#include "shell/loopback/loopback_rules.hpp"
#include "shell/page_serving.hpp"
#include "shell/panic_hook.hpp"
#include "shell/app_window_layer.hpp"
#include "shell/random_source.hpp"
#include "shell/shell.hpp"

namespace velk::shell {
namespace {

using asio::ip::tcp;

constexpr std::size_t most_head_bytes = 32 * 1024;
constexpr std::size_t most_body_bytes = 128 * 1024 * 1024;
constexpr auto keep_alive_every = std::chrono::seconds(15);
// A request's head arrives at once from the page: a connection that has begun one and not
// finished it within `head_time` is closed, and so is one that stays silent for `idle_time`
// (longer, as browsers keep idle connections for their next request). When too many wait, the
// one that has waited longest is closed to make room.
constexpr auto head_time = std::chrono::seconds(10);
constexpr auto idle_time = std::chrono::seconds(60);
constexpr std::size_t most_waiting_heads = 256;

// The connections waiting for a request head, oldest first. Any local program can open sockets
// to the bridge without the token; they must not hold descriptors until none is left for the page.
// Shared with the connections' own frames, which may end after the server when the I/O context goes.
class HeadWaits {
 public:
  std::uint64_t enter(tcp::socket& socket, bool begun) {
    if (waiting_.size() >= most_waiting_heads) close(waiting_.begin());
    const std::uint64_t ticket = ++next_;
    waiting_.emplace(ticket, Waiting{&socket, std::chrono::steady_clock::now() + (begun ? head_time : idle_time)});
    return ticket;
  }
  // The first bytes of a head came: the rest must follow soon.
  void begun(std::uint64_t ticket) {
    auto it = waiting_.find(ticket);
    if (it != waiting_.end())
      it->second.until = std::min(it->second.until, std::chrono::steady_clock::now() + head_time);
  }
  void leave(std::uint64_t ticket) { waiting_.erase(ticket); }
  void close_overdue() {
    const auto now = std::chrono::steady_clock::now();
    for (auto it = waiting_.begin(); it != waiting_.end();) it = it->second.until <= now ? close(it) : std::next(it);
  }

 private:
  struct Waiting {
    tcp::socket* socket;
    std::chrono::steady_clock::time_point until;
  };
  using Entries = std::map<std::uint64_t, Waiting>;
  // Its read ends with an error, and the connection's frame ends with it.
  Entries::iterator close(Entries::iterator it) {
    std::error_code ignored;
    it->second.socket->close(ignored);
    return waiting_.erase(it);
  }
  Entries waiting_;
  std::uint64_t next_ = 0;
};

// A connection's place among those waiting for a head, for as long as it waits.
class HeadWait {
 public:
  HeadWait(std::shared_ptr<HeadWaits> waits, tcp::socket& socket, bool begun)
      : waits_(std::move(waits)), ticket_(waits_->enter(socket, begun)) {}
  HeadWait(const HeadWait&) = delete;
  HeadWait& operator=(const HeadWait&) = delete;
  ~HeadWait() { waits_->leave(ticket_); }
  void begun() { waits_->begun(ticket_); }

 private:
  std::shared_ptr<HeadWaits> waits_;
  std::uint64_t ticket_;
};

// Calls a command through the bridge and resumes the coroutine with its one reply.
template <typename Token>
auto async_invoke(CommandBridge& bridge, std::string name, std::string args, Token&& token) {
  return asio::async_initiate<Token, void(Reply)>(
      [&bridge](auto handler, std::string name, std::string args) {
        auto shared = std::make_shared<decltype(handler)>(std::move(handler));
        auto executor = asio::get_associated_executor(*shared);
        auto work = std::make_shared<asio::executor_work_guard<decltype(executor)>>(executor);
        bridge.invoke_text("main", std::move(name), std::move(args), [shared, executor, work](Reply reply) {
          asio::post(executor, [shared, work, reply = std::move(reply)]() mutable { (*shared)(std::move(reply)); });
        });
      },
      token, std::move(name), std::move(args));
}

// The two ports of the bridge: the page's, and the file chooser's (another origin, so that no
// script of the page can read or answer the chooser).
enum class Side : std::uint8_t { page, chooser };

class Server {
 public:
  Server(asio::io_context& io, const AppContext& context, CommandBridge& bridge, HeadlessWindowHost& host,
         EventHub& hub, BrowserChooser& chooser, std::string token, bool test_routes)
      : io_(io),
        context_(context),
        bridge_(bridge),
        host_(host),
        hub_(hub),
        chooser_(chooser),
        token_(std::move(token)),
        test_routes_(test_routes),
        acceptor_(io),
        chooser_acceptor_(io) {}

  // Listens on the page's port and on a free port for the chooser; answers the page's port.
  std::uint16_t listen(std::uint16_t port) {
    port_ = open_acceptor(acceptor_, port, Side::page);
    site_ = {context_.page_files, context_.security_policy, context_.script_hashes,
             open_acceptor(chooser_acceptor_, 0, Side::chooser)};
    chooser_.serve_at(fmt::format("http://127.0.0.1:{}", site_.port));
    return port_;
  }

  void close() {
    std::error_code ignored;
    acceptor_.close(ignored);
    chooser_acceptor_.close(ignored);
    sweep_->cancel();
  }

 private:
  std::uint16_t open_acceptor(tcp::acceptor& acceptor, std::uint16_t port, Side side) {
    const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), port);
    acceptor.open(endpoint.protocol());
    acceptor.set_option(tcp::acceptor::reuse_address(true));
    acceptor.bind(endpoint);
    acceptor.listen();
    asio::co_spawn(io_, accept_loop(acceptor, side), asio::detached);
    if (side == Side::page) asio::co_spawn(io_, close_overdue_heads(heads_, sweep_), asio::detached);
    return acceptor.local_endpoint().port();
  }

  static asio::awaitable<void> close_overdue_heads(std::shared_ptr<HeadWaits> heads,
                                                   std::shared_ptr<asio::steady_timer> timer) {
    for (;;) {
      timer->expires_after(std::chrono::seconds(1));
      std::error_code ec;
      co_await timer->async_wait(asio::redirect_error(asio::use_awaitable, ec));
      if (ec) co_return;  // the server closed
      heads->close_overdue();
    }
  }

  asio::awaitable<void> accept_loop(tcp::acceptor& acceptor, Side side) {
    for (;;) {
      std::error_code ec;
      tcp::socket socket = co_await acceptor.async_accept(asio::redirect_error(asio::use_awaitable, ec));
      if (ec) {
        if (!acceptor.is_open()) co_return;
        // Out of descriptors, say: the listener stays ready, so a pause keeps this from spinning.
        asio::steady_timer pause(acceptor.get_executor(), std::chrono::milliseconds(100));
        co_await pause.async_wait(asio::redirect_error(asio::use_awaitable, ec));
        continue;
      }
      asio::co_spawn(io_, serve_connection(std::move(socket), side), [](std::exception_ptr) {
        // A connection that broke off ends quietly; its socket closes with it.
      });
    }
  }

  static asio::awaitable<void> send(tcp::socket& socket, const std::string& text) {
    co_await asio::async_write(socket, asio::buffer(text), asio::use_awaitable);
  }

  // Ends a connection after a refusal: the answer is sent, then what the client still sends is
  // read and dropped for a moment, so closing does not reset the connection before the client
  // has read the answer.
  static asio::awaitable<void> close_after(tcp::socket& socket, const std::string& answer) {
    co_await send(socket, answer);
    std::error_code ec;
    socket.shutdown(tcp::socket::shutdown_send, ec);
    asio::steady_timer limit(socket.get_executor());
    limit.expires_after(std::chrono::seconds(2));
    limit.async_wait([&socket](const std::error_code& e) {
      std::error_code ignored;
      if (!e) socket.close(ignored);
    });
    char sink[4096];
    for (std::size_t drained = 0; drained < (1u << 20);) {
      const std::size_t n =
          co_await socket.async_read_some(asio::buffer(sink), asio::redirect_error(asio::use_awaitable, ec));
      if (ec) break;
      drained += n;
    }
    limit.cancel();
  }

  static std::string json_answer(int status, const Reply& reply) {
    return http_response_text(status, loopback_headers("application/json"), reply.text);
  }

  // `closing`: the connection ends after this answer, and the client is told so.
  static std::string refusal(int status, bool closing = false) {
    std::vector<HttpHeader> headers = loopback_headers("text/plain; charset=utf-8");
    if (closing) headers.push_back({"Connection", "close"});
    return http_response_text(status, headers, status_reason(status));
  }

  asio::awaitable<void> serve_connection(tcp::socket socket, Side side) {
    std::string buffer;
    char chunk[16384];
    for (;;) {
      std::size_t head_end = 0;
      {
        HeadWait waiting(heads_, socket, !buffer.empty());
        while ((head_end = buffer.find("\r\n\r\n")) == std::string::npos && buffer.size() <= most_head_bytes) {
          const std::size_t n = co_await socket.async_read_some(asio::buffer(chunk), asio::use_awaitable);
          buffer.append(chunk, n);
          waiting.begun();
        }
      }
      // The limit holds for the head itself, however the reads happened to cut it.
      if (head_end == std::string::npos || head_end > most_head_bytes) {
        co_await close_after(socket, refusal(431, true));
        co_return;
      }
      auto request = parse_request_head(std::string_view(buffer).substr(0, head_end));
      buffer.erase(0, head_end + 4);
      if (!request) {
        co_await close_after(socket, refusal(request.error(), true));
        co_return;
      }
      if (request->content_length > most_body_bytes) {
        co_await close_after(socket, refusal(413, true));
        co_return;
      }
      // A request the page's port refuses is refused before its body is waited for, so a body
      // announced without the token holds nothing.
      const RouteMatch match = side == Side::page ? match_route(*request, test_routes_) : RouteMatch{};
      const int refused = side == Side::page ? refusal_status(*request, match, token_, port_) : 0;
      if (refused != 0 && (refused == 403 || request->content_length > buffer.size())) {
        co_await close_after(socket, refusal(refused, true));
        co_return;
      }
      while (buffer.size() < request->content_length) {
        const std::size_t n = co_await socket.async_read_some(asio::buffer(chunk), asio::use_awaitable);
        buffer.append(chunk, n);
      }
      const std::string body = buffer.substr(0, request->content_length);
      buffer.erase(0, request->content_length);

      if (side == Side::chooser) {
        co_await send(socket, chooser_answer(*request, body, chooser_, site_));
        const auto connection = request->header("connection");
        if (connection && *connection == "close") co_return;
        continue;
      }
      if (refused != 0) {
        co_await send(socket, refusal(refused));
        continue;
      }
      switch (match.route) {
        case Route::events: co_await stream_events(socket); co_return;
        case Route::page_file: co_await send(socket, page_answer(*request)); break;
        case Route::invoke: co_await send(socket, co_await invoke_answer(match.command, body)); break;
        case Route::dialog_answers: co_await send(socket, dialog_answers(body)); break;
        case Route::chooser_cancel: {
          chooser_.cancel(std::nullopt);
          const std::string cancelled = json_answer(200, Reply::resolve());  // named before the co_await, as above
          co_await send(socket, cancelled);
          break;
        }
        case Route::not_found: co_await send(socket, refusal(404)); break;
      }
      const auto connection = request->header("connection");
      if (connection && *connection == "close") co_return;
    }
  }

  std::string page_answer(const HttpRequest& request) {
    const PageAnswer answer = serve_page_file(context_.page_files, request.path, context_.security_policy,
                                              context_.script_hashes, random_u64);
    std::vector<HttpHeader> headers = loopback_headers(answer.content_type);
    if (answer.security_policy) headers.push_back({"Content-Security-Policy", *answer.security_policy});
    std::string text = http_response_text(answer.status, headers, answer.body);
    if (request.method == "HEAD") text.resize(text.size() - answer.body.size());
    return text;
  }

  asio::awaitable<std::string> invoke_answer(const std::string& command, const std::string& body) {
    // The body goes to the bridge as it came; an empty one is no arguments. Both texts are named
    // before the co_await: GCC 12 destroys a temporary made inside a co_await expression twice.
    std::string name = command;
    std::string arguments = body.empty() ? std::string("null") : body;
    const Reply reply = co_await async_invoke(bridge_, std::move(name), std::move(arguments), asio::use_awaitable);
    co_return http_response_text(reply.ok ? 200 : 400, loopback_headers("application/json"), reply.text);
  }

  std::string dialog_answers(const std::string& body) {
    auto read = core::json::parsed_value_from_text(body);
    if (!read) return json_answer(400, Reply::reject("the dialog answers are not JSON: " + read.error().text()));
    if (auto queued = host_.queue_dialog_answers(*read); !queued)
      return json_answer(400, Reply::reject(queued.error()));
    return json_answer(200, Reply::resolve());
  }

  asio::awaitable<void> stream_events(tcp::socket& socket) {
    auto executor = co_await asio::this_coro::executor;
    auto timer = std::make_shared<asio::steady_timer>(executor);
    auto subscription = hub_.subscribe([timer, executor] { asio::post(executor, [timer] { timer->cancel(); }); });
    struct Leave {
      EventHub& hub;
      std::shared_ptr<EventHub::Subscription> s;
      ~Leave() { hub.unsubscribe(s); }
    } leave{hub_, subscription};
    co_await send(socket,
                  "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-store\r\n"
                  "X-Content-Type-Options: nosniff\r\nConnection: keep-alive\r\n\r\n: ready\n\n");
    for (;;) {
      for (const std::string& event : subscription->take()) co_await send(socket, event);
      timer->expires_after(keep_alive_every);
      std::error_code ec;
      co_await timer->async_wait(asio::redirect_error(asio::use_awaitable, ec));
      // Woken by an event (cancelled) or by the quiet interval: a comment shows a dead stream.
      if (!ec) co_await send(socket, ": keep-alive\n\n");
    }
  }

  asio::io_context& io_;
  const AppContext& context_;
  CommandBridge& bridge_;
  HeadlessWindowHost& host_;
  EventHub& hub_;
  BrowserChooser& chooser_;
  std::string token_;
  bool test_routes_ = false;
  tcp::acceptor acceptor_;
  tcp::acceptor chooser_acceptor_;
  std::shared_ptr<HeadWaits> heads_ = std::make_shared<HeadWaits>();
  std::shared_ptr<asio::steady_timer> sweep_ = std::make_shared<asio::steady_timer>(io_);
  std::uint16_t port_ = 0;
  ChooserSite site_;
};

// The home and the folders of the recent databases.
std::vector<ChooserPlace> places_to_choose_from(AppWindowLayer& windows) {
  std::vector<std::filesystem::path> recent;
  for (const app::RecentDatabase& entry : windows.recent_databases("main", false)) recent.push_back(entry.path);
  const char* home = std::getenv("HOME");
  return chooser_places(home != nullptr && *home == '/' ? std::filesystem::path(home) : std::filesystem::path(),
                        recent);
}

}  // namespace

int run_loopback_bridge(const LoopbackOptions& options) {
  EventHub hub;
  HeadlessWindowHost host(hub);
  const AppContext context = generate_context();
  AppWindowLayer windows(context.version, write_to_stderr);
  // A run for the browser tests keeps off the office network: it neither announces nor browses.
  if (options.test_dialogs) windows.registry().services()->discovery.reset();
  PanicHook panic([&windows](std::string_view line) { windows.journal(line); });
  Shell shell(context, windows, host);
  BrowserChooser chooser([&hub](const std::string& address) { hub.publish(chooser_event(address)); },
                         [&windows] { return places_to_choose_from(windows); }, [] { return random_hex(32); });
  host.use_chooser([&chooser](const DialogRequest& request) { return chooser.run(request); });
  CommandBridge bridge(shell);
  // The I/O context and the server go first at the end, while everything their pending
  // connections refer to still exists.
  auto io = std::make_unique<asio::io_context>(1);
  const std::string token = random_hex(32);
  auto server = std::make_unique<Server>(*io, context, bridge, host, hub, chooser, token, options.test_dialogs);
  std::uint16_t port = 0;
  try {
    port = server->listen(options.port);
  } catch (const std::exception& e) {
    fmt::print(stderr, "Velkora: the loopback bridge could not listen on 127.0.0.1:{}: {}\n", options.port, e.what());
    return 1;
  }
  shell.setup(options.arguments, options.data_folder, options.velk_database);

  auto stop = std::make_unique<asio::signal_set>(*io, SIGINT, SIGTERM);
  stop->async_wait([&](const std::error_code&, int) {
    server->close();
    io->stop();
  });
  fmt::print("serving http://127.0.0.1:{}/?token={}\n", port, token);
  std::fflush(stdout);
  io->run();

  // No hook and no answer may reach the I/O context once it is gone; a dialog still open ends.
  chooser.stop();
  shell.news().stop_all();
  bridge.join();
  stop.reset();
  server.reset();
  io.reset();
  return 0;
}

}  // namespace velk::shell
