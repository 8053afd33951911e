// One HTTP exchange through libcurl with exactly the headers given and every status a reply.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "cloud/sigv4.hpp"
#include "core/expected.hpp"

namespace velk::cloud {

struct FileRegion {
  std::filesystem::path file;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

struct HttpRequest {
  std::string method;
  std::string url;
  Pairs headers;                                 // sent as given, nothing added
  std::optional<std::string> text_body;          // or
  std::optional<FileRegion> file_body;           // a stretch of a file, with its length, never chunked
  std::optional<std::filesystem::path> body_to;  // a 2xx body goes into this file, made when it comes
};

struct HttpReply {
  long status = 0;
  std::map<std::string, std::string> headers;  // lower-case names
  std::string body;                            // up to a limit; empty when written to a file
};

struct HttpLimits {
  std::chrono::seconds connect{20};
  std::chrono::seconds whole_call{1800};
  // An exchange in which not one byte moves either way for this long is given up: a store that
  // takes the connection and never answers would otherwise hold it for the whole call's limit.
  std::chrono::seconds silent{30};
};

// The one HTTP client of a store. It keeps the connections of finished exchanges open and hands
// them to the next request to the same host, so the parts of an upload travel over one connection
// instead of opening one each. Requests may come from several threads at once: each takes a
// connection no other request is using. A process forked from the owner never uses the owner's
// connections (a request half-sent there would garble the owner's next one); it opens its own.
class HttpAgent {
 public:
  explicit HttpAgent(HttpLimits limits = {});
  ~HttpAgent();
  HttpAgent(const HttpAgent&) = delete;
  HttpAgent& operator=(const HttpAgent&) = delete;

  // A failure to connect, send or receive is the client's message; any status is a reply.
  velk::Expected<HttpReply, std::string> send(const HttpRequest& request) const;

 private:
  struct Pool;
  HttpLimits limits_;
  std::unique_ptr<Pool> pool_;
};

}  // namespace velk::cloud
