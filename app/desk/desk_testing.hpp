// A window layer over core's engine in a fresh folder, with its journal and error lines kept (tests only).
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/opening/database_claim.hpp"
#include "app/desk/desk.hpp"
#include "app/desk/windows.hpp"
#include "core/db/formats/program_version.hpp"
#include "core/db/temp_folder_testing.hpp"
#include "core/expected.hpp"

namespace velk::app::testing {

struct DeskLayer {
  core::testing::TestFolder folder;
  std::shared_ptr<std::vector<std::string>> journal = std::make_shared<std::vector<std::string>>();
  std::shared_ptr<std::vector<std::string>> errors = std::make_shared<std::vector<std::string>>();
  std::shared_ptr<DeskServices> services = make_services(journal, errors);
  Windows windows{services};

  static std::shared_ptr<DeskServices> make_services(std::shared_ptr<std::vector<std::string>> journal,
                                                     std::shared_ptr<std::vector<std::string>> errors) {
    auto s = std::make_shared<DeskServices>();
    s->identity = ClaimIdentity{"ann", std::string(core::db::program_version)};
    s->journal = [journal](std::string_view line) { journal->emplace_back(line); };
    s->error_line = [errors](std::string_view line) { errors->emplace_back(line); };
    s->make_engine = core_engine_factory(s->journal);
    return s;
  }
};

// Another running copy of the program holding a database: a child process that claims the file,
// says so through a pipe and keeps the claim until it is let go.
class ClaimInAnotherProcess {
 public:
  explicit ClaimInAnotherProcess(const std::filesystem::path& database) {
    int ready[2], release[2];
    if (pipe(ready) != 0 || pipe(release) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(release[1]);
      auto lock = claim_database(database, ClaimIdentity{"bob", std::string(core::db::program_version)});
      const char ok = lock ? 'y' : 'n';
      velk::ignore(write(ready[1], &ok, 1), "a test host that cannot say it is ready fails its test by waiting");
      char ignored;
      velk::ignore(read(release[0], &ignored, 1), "a test host whose release never comes is ended with its test");
      _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char ok = 'n';
    claimed_ = read(ready[0], &ok, 1) == 1 && ok == 'y';
    close(ready[0]);
  }
  ~ClaimInAnotherProcess() {
    if (pid_ <= 0) return;
    close(release_);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  ClaimInAnotherProcess(const ClaimInAnotherProcess&) = delete;
  ClaimInAnotherProcess& operator=(const ClaimInAnotherProcess&) = delete;
  bool claimed() const { return claimed_; }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool claimed_ = false;
};

inline std::string said_key(const WindowError& error) {
  core::value::Said scratch;
  const core::value::Said* said = window_error_said(error, scratch);
  return said ? said->key : "";
}

// The port a window sharing the database listens on, as its presence note tells the programs of
// this computer; 0 while the note names none.
inline std::uint16_t sharing_port_of(const std::filesystem::path& database) {
  const std::optional<Presence> note = read_presence(database);
  return note && note->sharing ? note->sharing->port : 0;
}

}  // namespace velk::app::testing
