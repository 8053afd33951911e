// A helper server started by a test: it prints "port N" once it listens on 127.0.0.1, and it
// stops when its input closes; the test ends it at the latest when the object goes (tests only).
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace velk::cloud::testing {

// The file under the source folder (VELK_SOURCE_DIR, the working folder without it).
inline std::string source_file(const std::string& relative) {
  const char* source = std::getenv("VELK_SOURCE_DIR");
  return std::string(source ? source : ".") + "/" + relative;
}

class PortedChild {
 public:
  explicit PortedChild(const std::vector<std::string>& args) {
    int to_child[2];
    int from_child[2];
    if (::pipe(to_child) != 0) return;
    if (::pipe(from_child) != 0) {
      ::close(to_child[0]);
      ::close(to_child[1]);
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
    posix_spawn_file_actions_addclose(&actions, to_child[1]);
    posix_spawn_file_actions_addclose(&actions, from_child[0]);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int spawned = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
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
  ~PortedChild() {
    if (stdin_ >= 0) ::close(stdin_);
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }
  PortedChild(const PortedChild&) = delete;
  PortedChild& operator=(const PortedChild&) = delete;

  std::optional<int> port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  std::optional<int> port_;
};

}  // namespace velk::cloud::testing
