// Who may use the loopback bridge: requests addressed to the loopback address, from a page of
// that address, carrying this run's token.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shell/loopback/http_message.hpp"

namespace velk::shell {

// A Host header naming 127.0.0.1 or localhost at the bridge's port (no other name: a page
// elsewhere that made its name resolve to this computer is turned away).
bool loopback_host_allowed(std::string_view host, std::uint16_t port);

// An Origin header of http://127.0.0.1 or http://localhost at the bridge's port.
bool loopback_origin_allowed(std::string_view origin, std::uint16_t port);

// Compares in constant time, so the token cannot be guessed byte by byte.
bool token_matches(std::string_view given, std::string_view token);

// The token of a request: "Authorization: Bearer <token>", or for the event stream (which a
// browser opens without headers of its own) the query parameter "token".
std::optional<std::string> request_token(const HttpRequest& request, bool query_allowed);

enum class Route : std::uint8_t { page_file, invoke, events, dialog_answers, chooser_cancel, not_found };

struct RouteMatch {
  Route route = Route::not_found;
  std::string command;  // for invoke
  bool method_fits = true;
};

// `test_routes`: the start was one for the browser tests, so /test/dialog-answers exists;
// otherwise that path is not found, as any path the bridge does not have.
RouteMatch match_route(const HttpRequest& request, bool test_routes);

// 0 when the request may go on; otherwise the status to refuse it with (403 for a foreign Host
// or Origin, 401 without this run's token where a token is needed, 405 for a wrong method). A
// path that is not found needs no token to be told so.
int refusal_status(const HttpRequest& request, const RouteMatch& match, std::string_view token, std::uint16_t port);

}  // namespace velk::shell
