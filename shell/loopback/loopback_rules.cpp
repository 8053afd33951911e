// The loopback bridge's checks of every request.
#include "shell/loopback/loopback_rules.hpp"

#include <openssl/crypto.h>

#include <fmt/format.h>

namespace velk::shell {

bool loopback_host_allowed(std::string_view host, std::uint16_t port) {
  return host == fmt::format("127.0.0.1:{}", port) || host == fmt::format("localhost:{}", port);
}

bool loopback_origin_allowed(std::string_view origin, std::uint16_t port) {
  return origin == fmt::format("http://127.0.0.1:{}", port) || origin == fmt::format("http://localhost:{}", port);
}

bool token_matches(std::string_view given, std::string_view token) {
  if (token.empty() || given.size() != token.size()) return false;
  return CRYPTO_memcmp(given.data(), token.data(), token.size()) == 0;
}

std::optional<std::string> request_token(const HttpRequest& request, bool query_allowed) {
  if (auto auth = request.header("authorization")) {
    constexpr std::string_view scheme = "Bearer ";
    if (auth->starts_with(scheme)) return std::string(auth->substr(scheme.size()));
    return std::nullopt;
  }
  if (query_allowed) return query_parameter(request.query, "token");
  return std::nullopt;
}

RouteMatch match_route(const HttpRequest& request, bool test_routes) {
  const std::string_view path = request.path;
  const bool get = request.method == "GET" || request.method == "HEAD";
  const bool post = request.method == "POST";
  if (path.starts_with("/invoke/")) return {Route::invoke, std::string(path.substr(8)), post};
  if (path == "/events") return {Route::events, {}, request.method == "GET"};
  if (path == "/test/dialog-answers") return {test_routes ? Route::dialog_answers : Route::not_found, {}, post};
  if (path == "/chooser/cancel") return {Route::chooser_cancel, {}, post};
  return {Route::page_file, {}, get};
}

int refusal_status(const HttpRequest& request, const RouteMatch& match, std::string_view token, std::uint16_t port) {
  const auto host = request.header("host");
  if (!host || !loopback_host_allowed(*host, port)) return 403;
  if (auto origin = request.header("origin"); origin && !loopback_origin_allowed(*origin, port)) return 403;
  if (match.route == Route::not_found) return 0;
  if (!match.method_fits) return 405;
  if (match.route == Route::page_file) return 0;
  const auto given = request_token(request, match.route == Route::events);
  if (!given || !token_matches(*given, token)) return 401;
  return 0;
}

}  // namespace velk::shell
