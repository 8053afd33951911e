// The HTTP client against a server that takes the connection and never says a word.
#include "cloud/http_client.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace velk::cloud {
namespace http_client_test {

// A listening socket on loopback that nobody accepts from: the system completes every connection
// and then nothing is ever read or written.
struct SilentServer {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  int port = 0;
  SilentServer() {
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&at), size) != 0 || ::listen(fd, 8) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size) != 0)
      return;
    port = ntohs(at.sin_port);
  }
  ~SilentServer() {
    if (fd >= 0) ::close(fd);
  }
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;
};

TEST(SilentStore, EveryKindOfRequestIsGivenUpInsteadOfWaitingForTheWholeCall) {
  SilentServer server;
  ASSERT_GT(server.port, 0);
  // The whole call's limit is far beyond any test's patience: only the silence limit can end these.
  const HttpAgent agent(HttpLimits{
      .connect = std::chrono::seconds(5), .whole_call = std::chrono::seconds(3600), .silent = std::chrono::seconds(1)});
  const std::string url = "http://127.0.0.1:" + std::to_string(server.port) + "/bucket/key";
  const auto request_of = [&](std::string method, std::optional<std::string> body) {
    HttpRequest request;
    request.method = std::move(method);
    request.url = url;
    request.text_body = std::move(body);
    return request;
  };
  for (const HttpRequest& request :
       {request_of("GET", std::nullopt), request_of("HEAD", std::nullopt), request_of("PUT", std::string(100, 'x'))}) {
    const auto reply = agent.send(request);
    EXPECT_FALSE(reply) << request.method << " was answered " << reply->status;
  }
}

}  // namespace http_client_test
}  // namespace velk::cloud
