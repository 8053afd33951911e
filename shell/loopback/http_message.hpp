// HTTP/1.1 requests as the loopback bridge reads them, and the answers it writes.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.hpp"

namespace velk::shell {

struct HttpRequest {
  std::string method;
  std::string target;                          // as sent: path and query
  std::string path;                            // before "?", still percent-encoded
  std::string query;                           // after "?"
  std::map<std::string, std::string> headers;  // names in lower case; a repeated header keeps all, joined by ", "
  std::size_t content_length = 0;

  std::optional<std::string_view> header(std::string_view name) const;
};

// Reads the head of a request (everything before the blank line, without it). Fails with the
// status to answer: 400 for a malformed head, 501 for a transfer coding, 505 for another version.
velk::Expected<HttpRequest, int> parse_request_head(std::string_view head);

// The value of a query parameter, percent-decoded ("+" is a space); nothing when absent.
std::optional<std::string> query_parameter(std::string_view query, std::string_view name);

struct HttpHeader {
  std::string name;
  std::string value;
};

// The headers of every answer of the loopback bridge: the content type, never stored, never
// sniffed, no referrer.
std::vector<HttpHeader> loopback_headers(std::string_view content_type);

// A whole answer: status line, the headers given plus Content-Length, then the body.
std::string http_response_text(int status, const std::vector<HttpHeader>& headers, std::string_view body);

std::string_view status_reason(int status);

}  // namespace velk::shell
