// The S3-compatible server from npm, started by a test on 127.0.0.1 (tests only).
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "cloud/offsite_settings.hpp"
#include "core/db/test_folder.hpp"

extern char** environ;

namespace velk::cloud::testing {

class S3TestServer {
 public:
  // `loose` lets through requests whose signature the server reckons differently (listings).
  explicit S3TestServer(bool loose) {
    const char* source = std::getenv("VELK_SOURCE_DIR");
    const std::string script = std::string(source ? source : ".") + "/tools/s3-test-server/start.js";
    int to_child[2];
    int from_child[2];
    if (::pipe(to_child) != 0 || ::pipe(from_child) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
    posix_spawn_file_actions_addclose(&actions, to_child[1]);
    posix_spawn_file_actions_addclose(&actions, from_child[0]);
    const std::string directory = (folder_ / "objects").string();
    const char* argv[] = {"node", script.c_str(), directory.c_str(), "backups", loose ? "loose" : "strict", nullptr};
    const int spawned = posix_spawnp(&pid_, "node", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(to_child[0]);
    ::close(from_child[1]);
    stdin_ = to_child[1];
    if (spawned != 0) {
      pid_ = -1;
      ::close(from_child[0]);
      return;
    }
    std::string line;
    char c = 0;
    while (::read(from_child[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(from_child[0]);
    if (line.starts_with("port ")) port_ = std::stoi(line.substr(5));
  }
  ~S3TestServer() {
    if (stdin_ >= 0) ::close(stdin_);
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }
  S3TestServer(const S3TestServer&) = delete;
  S3TestServer& operator=(const S3TestServer&) = delete;

  std::optional<int> port() const { return port_; }

  RemoteSettings settings(std::string secret = "S3RVER") const {
    RemoteSettings s;
    s.s3 = S3Config{"backups", "us-east-1", "127.0.0.1:" + std::to_string(port_.value_or(0)), true, true};
    s.access_key_id = "S3RVER";
    s.secret_access_key = std::move(secret);
    return s;
  }

 private:
  core::testing::TestFolder folder_;
  pid_t pid_ = -1;
  int stdin_ = -1;
  std::optional<int> port_;
};

}  // namespace velk::cloud::testing
