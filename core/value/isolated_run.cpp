// A child starts a program of its own, which is sound in a process with many threads. It keeps only
// the standard streams, its pipe and the descriptor it is given, writes no files, opens no socket
// (so it reaches no network), leaves no core dump, and dies with the parent.
#include "core/value/isolated_run.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <linux/audit.h>
#include <linux/close_range.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/syscall.h>

#include <cstddef>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

#include "core/expected.hpp"

namespace velk::core::value {
namespace {

// AddressSanitizer reserves terabytes of address space for its shadow and grows its heap inside
// them, so under it the child's memory is bounded by the parent's watch on its resident size alone.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool isolated_under_asan = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool isolated_under_asan = true;
#else
constexpr bool isolated_under_asan = false;
#endif
#else
constexpr bool isolated_under_asan = false;
#endif

void limit(int resource, rlim_t value) {
  const rlimit bound{value, value};
  velk::ignore(setrlimit(resource, &bound),
               "a bound refused is held by the parent's own limits on waiting and on the answer");
}

// The resident size of a process, in bytes; 0 when unknown.
std::uint64_t resident_bytes(const std::string& statm_path) {
  std::FILE* statm = std::fopen(statm_path.c_str(), "r");
  if (!statm) return 0;
  unsigned long pages = 0, resident = 0;
  const bool read = std::fscanf(statm, "%lu %lu", &pages, &resident) == 2;
  std::fclose(statm);
  return read ? resident * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE)) : 0;
}

// How often the parent looks at the child's memory while it waits for its answer.
constexpr std::chrono::milliseconds memory_watch{20};

// The processor time a child may take: the limit, and a second more before it is killed outright.
rlimit cpu_limit(const IsolatedLimits& limits) {
  const auto seconds = static_cast<rlim_t>(limits.time.count());
  return {seconds, seconds + 1};
}

// What a program started afresh is allowed for itself (its code, its libraries, the sanitizers'
// start) before the limit on its memory counts.
constexpr std::uint64_t program_start_bytes = 64ull << 20;

// What every child does before its work: the signals the limits are enforced with unblocked (the
// thread that forked may have blocked them), no core dump, no file written, its processor time
// bounded. System calls only, so it is safe between a fork and an exec.
void start_limited(const rlimit& cpu) {
  sigset_t none;
  sigemptyset(&none);
  velk::ignore(sigprocmask(SIG_SETMASK, &none, nullptr), "a child with signals held still ends at its bounds");
  signal(SIGPIPE, SIG_DFL);
  limit(RLIMIT_CORE, 0);
  limit(RLIMIT_FSIZE, 0);
  velk::ignore(setrlimit(RLIMIT_CPU, &cpu),
               "a bound refused is held by the parent's own limits on waiting and on the answer");
}

#if defined(__x86_64__)
constexpr std::uint32_t filtered_arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t filtered_arch = AUDIT_ARCH_AARCH64;
#else
constexpr std::uint32_t filtered_arch = 0;
#endif

// A filter the kernel runs on each system call of the child and all it starts: socket() fails, so
// no library in it can reach the network or a local service, and calls of another ABI than the
// one it was built for fail too, so that none goes round the filter. No new privileges may be
// gained afterwards, which is what lets a process without them set a filter at all.
bool forbid_sockets() {
  if constexpr (filtered_arch == 0) return false;
  sock_filter program[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, filtered_arch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EACCES),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
#if defined(__x86_64__)
      BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 0x40000000u, 2, 0),  // the x32 calls
#else
      BPF_JUMP(BPF_JMP | BPF_JA, 0, 0, 0),
#endif
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_socket, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EACCES),
  };
  const sock_fprog filter{static_cast<unsigned short>(sizeof program / sizeof program[0]), program};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

void end_child(pid_t pid, bool kill_it) {
  if (kill_it) velk::ignore(kill(pid, SIGKILL), "a child that is gone already needs no killing");
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// Hands the child's answer from `from` to `sink` (and closes it) within the limits and `most_bytes`,
// then waits for the child's end; a child that fails any of them is killed. The time the sink
// takes moves the deadline on, since the child waits for the parent then, not the other way.
velk::Expected<void, IsolatedFailure> watch_child(pid_t pid, int from, const IsolatedLimits& limits,
                                                  std::uint64_t most_resident, std::uint64_t most_bytes,
                                                  const AnswerSink& sink) {
  const std::string child_statm = "/proc/" + std::to_string(pid) + "/statm";
  auto deadline = std::chrono::steady_clock::now() + limits.time;
  std::uint64_t taken = 0;
  char chunk[65536];
  std::optional<IsolatedFailure> failure;
  while (!failure) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      failure = IsolatedFailure::timed_out;
      break;
    }
    if (resident_bytes(child_statm) > most_resident) {
      failure = IsolatedFailure::out_of_memory;
      break;
    }
    pollfd wait{from, POLLIN, 0};
    const int ready = poll(&wait, 1, static_cast<int>(std::min<std::int64_t>(left.count(), memory_watch.count())));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) failure = IsolatedFailure::failed;
    if (ready <= 0) continue;
    const ssize_t got = ::read(from, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) failure = IsolatedFailure::failed;
    if (got <= 0) break;
    if (static_cast<std::uint64_t>(got) > most_bytes - taken) {
      failure = IsolatedFailure::too_large;
      break;
    }
    taken += static_cast<std::uint64_t>(got);
    const auto handed = std::chrono::steady_clock::now();
    if (!sink(std::string_view(chunk, static_cast<std::size_t>(got)))) failure = IsolatedFailure::stopped;
    deadline += std::chrono::steady_clock::now() - handed;
  }
  close(from);
  if (failure) {
    end_child(pid, true);
    return std::unexpected(*failure);
  }
  // The pipe's end came, most likely with the child's; a child that closed it and went on is
  // given until the deadline.
  int status = 0;
  for (;;) {
    const pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended < 0 && errno == EINTR) continue;
    if (ended < 0) return std::unexpected(IsolatedFailure::failed);
    if (ended == pid) break;
    if (std::chrono::steady_clock::now() >= deadline || resident_bytes(child_statm) > most_resident) {
      end_child(pid, true);
      return std::unexpected(std::chrono::steady_clock::now() >= deadline ? IsolatedFailure::timed_out
                                                                          : IsolatedFailure::out_of_memory);
    }
    usleep(2000);
  }
  // A child that used up its processor time is ended by the system before the parent's own clock
  // runs out when it has a core to itself: that too is a reading that took too long.
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU) return std::unexpected(IsolatedFailure::timed_out);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::unexpected(IsolatedFailure::failed);
  return {};
}

// What a child that starts a program needs, all made before the fork: after it the child only
// makes system calls.
struct ProgramStart {
  const char* path;
  char* const* argv;
  char* const* envp;
  int answer;            // the pipe's writing end, to become the standard output
  int input;             // to become descriptor 3, or -1
  int failure;           // closed by a program that started; the error number of one that did not
  rlim_t address_space;  // 0 for no limit
  rlimit cpu;
  pid_t parent;
};

[[noreturn]] void program_failed(int failure) {
  const int error = errno;
  velk::ignore(::write(failure, &error, sizeof error), "the parent sees the child end without a word, and says so");
  _exit(127);
}

[[noreturn]] void start_program(const ProgramStart& start) {
  velk::ignore(prctl(PR_SET_PDEATHSIG, SIGKILL), "a child whose parent dies still ends at its processor-time bound");
  if (getppid() != start.parent) _exit(2);
  // Both moved out of the way first, so neither is overwritten by the other's new place.
  const int answer = fcntl(start.answer, F_DUPFD_CLOEXEC, 10);
  const int input = start.input >= 0 ? fcntl(start.input, F_DUPFD_CLOEXEC, 10) : -1;
  if (answer < 0 || (start.input >= 0 && input < 0)) program_failed(start.failure);
  if (dup2(answer, 1) < 0) program_failed(start.failure);
  if (input >= 0 && dup2(input, 3) < 0) program_failed(start.failure);
  // Every other descriptor closes as the program starts; the failure pipe stays open until then.
  velk::ignore(close_range(input >= 0 ? 4 : 3, ~0u, CLOSE_RANGE_CLOEXEC),
               "the child's file calls are refused by its seccomp filter whatever it holds");
  start_limited(start.cpu);
  // A reader that could not be kept from the network does not run.
  if (!forbid_sockets()) program_failed(start.failure);
  if (start.address_space > 0) limit(RLIMIT_AS, start.address_space);
  execve(start.path, start.argv, start.envp);
  program_failed(start.failure);
}

// Starts `program` in a child and hands its answer to `sink`, at most `most_bytes` of it.
velk::Expected<void, IsolatedFailure> start_and_watch(const std::filesystem::path& program,
                                                      const std::vector<std::string>& arguments, int input,
                                                      const IsolatedLimits& limits, std::uint64_t most_bytes,
                                                      const AnswerSink& sink) {
  std::vector<std::string> words{program.string()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const std::uint64_t allowed = program_start_bytes + limits.memory_bytes;

  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return std::unexpected(IsolatedFailure::not_started);
  int failure[2];
  if (pipe2(failure, O_CLOEXEC) != 0) {
    close(ends[0]);
    close(ends[1]);
    return std::unexpected(IsolatedFailure::not_started);
  }
  const ProgramStart start{program.c_str(),
                           argv.data(),
                           environ,
                           ends[1],
                           input,
                           failure[1],
                           isolated_under_asan ? rlim_t{0} : static_cast<rlim_t>(allowed),
                           cpu_limit(limits),
                           getpid()};
  const pid_t pid = fork();
  if (pid == 0) start_program(start);
  close(ends[1]);
  close(failure[1]);
  if (pid < 0) {
    close(ends[0]);
    close(failure[0]);
    return std::unexpected(IsolatedFailure::not_started);
  }
  int error = 0;
  ssize_t got = 0;
  do got = ::read(failure[0], &error, sizeof error);
  while (got < 0 && errno == EINTR);
  close(failure[0]);
  if (got > 0) {
    close(ends[0]);
    end_child(pid, false);
    return std::unexpected(IsolatedFailure::no_program);
  }
  return watch_child(pid, ends[0], limits, allowed, most_bytes, sink);
}

}  // namespace

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

velk::Expected<std::string, IsolatedFailure> run_isolated_program(const std::filesystem::path& program,
                                                                  const std::vector<std::string>& arguments, int input,
                                                                  const IsolatedLimits& limits) {
  std::string answer;
  auto ran = start_and_watch(program, arguments, input, limits, limits.answer_bytes, [&](std::string_view part) {
    answer.append(part);
    return true;
  });
  if (!ran) return std::unexpected(ran.error());
  return answer;
}

velk::Expected<void, IsolatedFailure> run_isolated_program(const std::filesystem::path& program,
                                                           const std::vector<std::string>& arguments, int input,
                                                           const IsolatedLimits& limits, const AnswerSink& sink) {
  return start_and_watch(program, arguments, input, limits, limits.streamed_bytes, sink);
}

}  // namespace velk::core::value
