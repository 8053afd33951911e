// The update check against a local HTTPS server on 127.0.0.1 with a throwaway certificate, never
// the network; and the Flatpak copy that asks nothing.
#include "app/update/update_check.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <thread>

extern char** environ;

namespace velk::app {
namespace update_check_test {

namespace fs = std::filesystem;

// A listening socket on 127.0.0.1 at a port of the system's choosing.
class Listener {
 public:
  Listener() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd_, 4) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      return;
    port_ = ntohs(address.sin_port);
  }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;
  ~Listener() {
    if (fd_ >= 0) ::close(fd_);
  }
  int port() const { return port_; }

 private:
  int fd_;
  int port_ = 0;
};

bool accepts_connections(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

// `openssl s_server -HTTP` answering with the files of a folder (each a whole HTTP answer), ended
// by its process id.
class LocalHttpsServer {
 public:
  LocalHttpsServer(const fs::path& folder, const fs::path& certificate, const fs::path& key) {
    int port = 0;
    {
      Listener probe;  // a free port, given back just before the server takes it
      port = probe.port();
    }
    const std::string script =
        "cd '" + folder.string() + "' && exec openssl s_server -quiet -HTTP -accept 127.0.0.1:" + std::to_string(port) +
        " -cert '" + certificate.string() + "' -key '" + key.string() + "' >/dev/null 2>&1 </dev/null";
    const char* argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
    if (::posix_spawn(&pid_, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
    for (int i = 0; i < 200 && pid_ > 0 && !accepts_connections(port); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (accepts_connections(port)) port_ = port;
  }
  LocalHttpsServer(const LocalHttpsServer&) = delete;
  LocalHttpsServer& operator=(const LocalHttpsServer&) = delete;
  ~LocalHttpsServer() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

class UpdateCheck : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new fs::path(fs::temp_directory_path() / ("velk-update-" + std::to_string(::getpid())));
    fs::remove_all(*dir);
    fs::create_directories(*dir / "site" / "velkora");
    const std::string make =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 1 -subj /CN=127.0.0.1"
        " -addext subjectAltName=IP:127.0.0.1 -keyout '" +
        (*dir / "key.pem").string() + "' -out '" + (*dir / "cert.pem").string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0);
    server = new LocalHttpsServer(*dir / "site", *dir / "cert.pem", *dir / "key.pem");
  }
  static void TearDownTestSuite() {
    delete server;
    fs::remove_all(*dir);
    delete dir;
  }
  void SetUp() override { ASSERT_NE(server->port(), 0) << "the local HTTPS server did not start"; }

  static void serve(std::string_view name, std::string_view body, std::string_view status = "200 OK") {
    std::ofstream(*dir / "site" / "velkora" / name, std::ios::binary)
        << "HTTP/1.0 " << status << "\r\nContent-Type: application/json\r\n\r\n"
        << body;
  }
  static UpdateFeed feed(std::string_view name = "latest.json") {
    UpdateFeed f;
    f.address = "https://127.0.0.1:" + std::to_string(server->port()) + "/velkora/" + std::string(name);
    f.trusted_certificate = *dir / "cert.pem";
    return f;
  }

  static inline fs::path* dir = nullptr;
  static inline LocalHttpsServer* server = nullptr;
};

TEST_F(UpdateCheck, ANewerManifestIsOffered) {
  serve("latest.json", R"({"version": " v1.8.0 ", "url": "https://x.example/get", "notes": " Faster finds "})");
  auto answer = fetch_update_manifest("1.7.5", feed());
  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_EQ(update_answer_text(*answer),
            R"({"version":"v1.8.0","url":"https://x.example/get","notes":"Faster finds"})");
  EXPECT_EQ(update_answer_text(*fetch_update_manifest("1.8.0", feed())), "null");
  EXPECT_EQ(update_answer_text(*fetch_update_manifest("1.8.1-beta.1", feed())), "null");
}

TEST_F(UpdateCheck, WhatIsNotAManifestOrNotReachableIsSaid) {
  struct Case {
    std::string_view name;
    std::string body;
    std::string_view error;
    std::string_view status = "200 OK";
  };
  const Case cases[] = {
      {"plain-http.json", R"({"version": "2.0.0", "url": "http://x.example"})", update_not_a_manifest},
      {"no-url.json", R"({"version": "2.0.0"})", update_not_a_manifest},
      {"twice.json", R"({"version": "2.0.0", "version": "2.0.1", "url": "https://x"})", update_not_a_manifest},
      {"html.json", "<html>maintenance</html>", update_not_a_manifest},
      {"latin.json", "{\"version\": \"2.0.0\", \"url\": \"https://x\", \"notes\": \"caf\xE9\"}", update_unreachable},
      {"gone.json", R"({"version": "2.0.0", "url": "https://x"})", update_unreachable, "404 Not Found"},
      {"broken.json", R"({"version": "2.0.0", "url": "https://x"})", update_unreachable, "500 Internal Server Error"},
  };
  for (const Case& c : cases) {
    serve(c.name, c.body, c.status);
    auto answer = fetch_update_manifest("1.7.5", feed(c.name));
    ASSERT_FALSE(answer.has_value()) << c.name;
    EXPECT_EQ(answer.error(), c.error) << c.name;
  }
  // The page shows these texts as they stand.
  EXPECT_EQ(update_not_a_manifest, "the downloads site answered with something that is not a version manifest");
  EXPECT_EQ(update_unreachable, "the downloads site could not be reached");
}

TEST_F(UpdateCheck, AnUntrustedCertificateIsNeverAccepted) {
  serve("latest.json", R"({"version": "2.0.0", "url": "https://x.example"})");
  UpdateFeed untrusted = feed();
  untrusted.trusted_certificate.reset();  // the system's authorities do not know the throwaway one
  EXPECT_EQ(fetch_update_manifest("1.7.5", untrusted).error(), update_unreachable);
  UpdateFeed wrong_name = feed();
  wrong_name.address = "https://localhost:" + std::to_string(server->port()) + "/velkora/latest.json";
  EXPECT_EQ(fetch_update_manifest("1.7.5", wrong_name).error(), update_unreachable);
  UpdateFeed plain = feed();
  plain.address = "http://127.0.0.1:" + std::to_string(server->port()) + "/velkora/latest.json";
  EXPECT_EQ(fetch_update_manifest("1.7.5", plain).error(), update_unreachable);
}

TEST_F(UpdateCheck, AServerThatDoesNotAnswerInTimeIsUnreachable) {
  Listener silent;  // takes the connection and never speaks
  UpdateFeed f = feed();
  f.address = "https://127.0.0.1:" + std::to_string(silent.port()) + "/velkora/latest.json";
  f.time_out = std::chrono::milliseconds(300);
  EXPECT_EQ(fetch_update_manifest("1.7.5", f).error(), update_unreachable);
}

TEST(UpdateCheckFlatpak, AFlatpakCopyAsksNothing) {
  UpdateFeed nowhere;
  nowhere.address = "https://127.0.0.1:1/velkora/latest.json";
  auto managed = update_check(true, "1.7.5", nowhere);
  ASSERT_TRUE(managed.has_value());
  EXPECT_EQ(update_answer_text(*managed), R"({"managed":"flathub"})");
  EXPECT_EQ(update_check(false, "1.7.5", nowhere).error(), update_unreachable);

  const fs::path info = fs::temp_directory_path() / ("velk-flatpak-info-" + std::to_string(::getpid()));
  std::ofstream(info) << "[Application]\n";
  EXPECT_TRUE(running_in_flatpak("org.example.App", info));
  EXPECT_FALSE(running_in_flatpak("", info));
  EXPECT_FALSE(running_in_flatpak(nullptr, info));
  fs::remove(info);
  EXPECT_FALSE(running_in_flatpak("org.example.App", info));
}

}  // namespace update_check_test
}  // namespace velk::app
