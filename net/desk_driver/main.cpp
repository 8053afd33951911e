// velk-desk: a desk for tests and benchmarks; pairs, signs in, and sends each input line as a request.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "core/db/formats/program_version.hpp"
#include "core/protocol/command_json.hpp"
#include "core/protocol/wire.hpp"
#include "net/desk/desk_pairing.hpp"

namespace {

struct Options {
  std::string host;
  std::string fingerprint;
  std::optional<std::string> code;
  std::string login;
  std::string desk_version{velk::core::db::program_version};
};

std::optional<Options> read_options(int argc, char** argv) {
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view key = argv[i];
    std::string value = argv[i + 1];
    if (key == "--host")
      o.host = std::move(value);
    else if (key == "--fingerprint")
      o.fingerprint = std::move(value);
    else if (key == "--code")
      o.code = std::move(value);
    else if (key == "--login")
      o.login = std::move(value);
    else if (key == "--desk-version")
      o.desk_version = std::move(value);
    else
      return std::nullopt;
  }
  if (argc % 2 == 0 || o.host.empty() || o.fingerprint.empty() || o.login.empty()) return std::nullopt;
  return o;
}

int fail(std::string_view what) {
  std::fprintf(stderr, "velk-desk: %.*s\n", static_cast<int>(what.size()), what.data());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace velk;
  auto options = read_options(argc, argv);
  if (!options) {
    return fail(
        "usage: velk-desk --host ADDR:PORT --fingerprint HEX [--code CODE] --login L [--desk-version X.Y.Z]; each input line is a command, or 'raw ' and a command sent as written");
  }
  const char* password = std::getenv("VELK_DESK_PASSWORD");
  if (password == nullptr) return fail("VELK_DESK_PASSWORD is not set");
  auto address = net::parse_socket_address(options->host);
  if (!address) return fail("that address does not name anything to connect to");

  net::StoredPairing pairing;
  if (options->code) {
    auto paired = net::pair_with_code({*address}, *options->code, net::computer_name(), std::nullopt);
    if (!paired) return fail(paired.error().text());
    // The code proves the host knows it; the fingerprint given proves it is the host meant.
    if (paired->fingerprint != options->fingerprint) return fail(net::pin_mismatch_text);
    pairing = std::move(*paired);
  } else {
    const char* token = std::getenv("VELK_DESK_TOKEN");
    if (token == nullptr) return fail("give --code, or the device token in VELK_DESK_TOKEN");
    pairing.fingerprint = options->fingerprint;
    pairing.device_token = token;
  }
  auto link = net::sign_in({*address}, pairing, options->login, core::people::PasswordText(password), {},
                           options->desk_version);
  if (!link) return fail(link.error().text());
  // The first line says who signed in; the device token, a secret, is never printed.
  std::printf("signed in as %s\n", link->caller().name.c_str());
  std::fflush(stdout);

  std::string line;
  // A line "raw TEXT" sends TEXT as the command exactly as written, the way an older desk's
  // writer, which knows fewer keys, would have sent it.
  constexpr std::string_view raw_prefix = "raw ";
  while (std::getline(std::cin, line)) {
    if (line.starts_with(raw_prefix)) {
      auto answer = link->send_command_text(std::string_view(line).substr(raw_prefix.size()));
      core::protocol::ReplyResult raw_result = answer ? core::protocol::ReplyResult{std::move(*answer)}
                                                      : core::protocol::ReplyResult{std::move(answer.error())};
      std::printf("%s\n", core::json::to_text(raw_result).c_str());
      std::fflush(stdout);
      continue;
    }
    auto command = core::protocol::command_from_text(line);
    core::protocol::ReplyResult result{core::value::CommandError::invalid("invalid request")};
    if (!command) {
      result =
          core::protocol::ReplyResult{core::value::CommandError::invalid("invalid request: " + command.error().text())};
    } else if (auto answer = link->send_command(*command)) {
      result = core::protocol::ReplyResult{std::move(*answer)};
    } else {
      result = core::protocol::ReplyResult{std::move(answer.error())};
    }
    std::printf("%s\n", core::json::to_text(result).c_str());
    std::fflush(stdout);
  }
  return 0;
}
