// A ping over the sharing wire from a signed-in desk, against a bare TLS echo of the same bytes on
// loopback with the same certificates: the host's request loop should cost little beyond TLS.
#include <benchmark/benchmark.h>

#include <thread>

#include "bench/bench_main.hpp"
#include "core/db/files/create_database.hpp"
#include "core/db/temp_folder_testing.hpp"
#include "core/engine/engine.hpp"
#include "core/people/accounts.hpp"
#include "core/protocol/catalogue/database_rows.hpp"
#include "core/protocol/command_json.hpp"
#include "core/protocol/wire.hpp"
#include "net/desk/desk_pairing.hpp"
#include "net/host/host.hpp"
#include "net/tls/identity.hpp"
#include "net/wire/frame.hpp"

namespace sharing_ping_bench {

using namespace velk;

struct Sharing {
  core::testing::TestFolder folder;
  std::optional<net::HostHandle> host;
  std::optional<net::HostLink> link;
  net::HostIdentity identity;
  std::string request;  // the framed bytes of a ping request
  std::size_t reply_size = 0;

  Sharing() {
    const auto path = folder / "Office.vlk";
    auto db = core::db::create_database_file(path, "Office");
    if (!db ||
        !core::people::add_user(db->connection, "clerk", "Clerk", core::people::PasswordText("correct horse"), "User"))
      std::abort();
    std::shared_ptr<core::engine::Engine> engine = core::engine::new_engine(std::move(*db));
    auto made = net::load_or_create_identity(path);
    auto tls = made ? net::server_tls_config(*made) : std::unexpected(made.error());
    if (!tls) std::abort();
    identity = *made;
    auto state = std::make_shared<net::HostState>(*made, "host-pc", path, engine, *tls, net::HostSettings{});
    auto listener = net::listen_on(*net::parse_socket_address("127.0.0.1:0"));
    auto started = net::start_listener(std::move(*listener), state);
    if (!started) std::abort();
    host.emplace(std::move(*started));
    auto code = net::new_pairing_code(*state);
    auto pairing = net::pair_with_code({host->address()}, *code, "desk-pc", std::nullopt);
    if (!pairing) std::abort();
    auto signed_in = net::sign_in({host->address()}, *pairing, "clerk", core::people::PasswordText("correct horse"));
    if (!signed_in) std::abort();
    link.emplace(std::move(*signed_in));
    const std::string body =
        core::json::to_text(core::protocol::Request{1, core::protocol::Command::make<core::protocol::kinds::ping>()});
    request = std::string(4, '\0') + body;
    for (int i = 0; i < 4; ++i) request[i] = static_cast<char>((body.size() >> (24 - 8 * i)) & 0xff);
    auto answer = link->send_command(core::protocol::Command::make<core::protocol::kinds::ping>());
    if (!answer) std::abort();
    reply_size = 4 + core::json::to_text(core::protocol::Reply{1, core::protocol::ReplyResult{*answer}}).size();
  }
};

Sharing* sharing = nullptr;

void BM_SharingPing(benchmark::State& state) {
  for (auto _ : state) {
    auto answer = sharing->link->send_command(core::protocol::Command::make<core::protocol::kinds::ping>());
    if (!answer) state.SkipWithError("the ping failed");
    benchmark::DoNotOptimize(answer);
  }
}

bool exactly(net::ByteStream& stream, std::string& into, std::size_t n) {
  into.resize(n);
  std::size_t done = 0;
  while (done < n) {
    auto got = stream.read_some(std::span<char>(into.data() + done, n - done));
    if (!got || *got == 0) return false;
    done += *got;
  }
  return true;
}

bool whole(net::ByteStream& stream, std::string_view bytes) {
  while (!bytes.empty()) {
    auto put = stream.write_some(std::span<const char>(bytes.data(), bytes.size()));
    if (!put) return false;
    bytes.remove_prefix(*put);
  }
  return true;
}

// The floor: the request's bytes over TLS on loopback, answered with as many bytes as the host's reply.
void BM_TlsEcho(benchmark::State& state) {
  auto server_tls = net::server_tls_config(sharing->identity);
  auto listener = net::listen_on(*net::parse_socket_address("127.0.0.1:0"));
  const auto address = *net::local_of(*listener);
  const std::size_t request_size = sharing->request.size();
  const std::size_t reply_size = sharing->reply_size;
  std::thread echo([&] {
    auto accepted = net::accept_on(*listener);
    if (!accepted) return;
    (void)net::set_no_delay(*accepted);
    auto stream = net::TlsStream::accept(std::move(*accepted), *server_tls);
    if (!stream) return;
    std::string in;
    const std::string out(reply_size, 'x');
    while (exactly(**stream, in, request_size) && whole(**stream, out)) {
    }
  });
  {
    auto client_tls = net::client_tls_config(sharing->identity.fingerprint);
    auto socket = net::connect_within(address, std::chrono::seconds{5});
    (void)net::set_no_delay(*socket);
    auto stream = net::TlsStream::connect(std::move(*socket), *client_tls);
    if (!stream) {
      state.SkipWithError("the echo did not connect");
    } else {
      std::string in;
      for (auto _ : state) {
        if (!whole(**stream, sharing->request) || !exactly(**stream, in, reply_size))
          state.SkipWithError("the echo failed");
      }
    }
  }
  echo.join();
}

int run(int argc, char** argv) {
  (void)velk::bench::take_small_flag(argc, argv);  // one round trip is already small
  Sharing s;
  sharing = &s;
  benchmark::RegisterBenchmark("sharing/ping", BM_SharingPing)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("direct/tls_echo", BM_TlsEcho)->Unit(benchmark::kMicrosecond);
  return velk::bench::run_registered(argc, argv);
}

}  // namespace sharing_ping_bench
