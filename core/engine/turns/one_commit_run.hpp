// Requests answered in one turn of the engine's lock, sharing one transaction: each under a
// savepoint of its own, one commit for them all, and every answer only after that commit.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/engine/state/engine_core.hpp"
#include "core/engine/state/fair_lock.hpp"
#include "core/protocol/command.hpp"
#include "core/value/errors/command_error.hpp"

namespace velk::core::engine {

// Whether a request of this kind may share the transaction of a run: a commit of row edits and
// the taking and freeing of a record's lock, which change no design, account or grant and open no
// transaction of their own but the handler's savepoint.
bool shares_commit(CommandKind kind);

// The most requests one run holds, and how long it goes on admitting more, so that the first of
// them is never kept long waiting for the commit of the last.
inline constexpr std::size_t most_in_one_commit = 32;
inline constexpr std::chrono::milliseconds admits_for{5};

// A request's work left in line, which a run may admit.
class RunMember : public FairLock::Errand {
 public:
  explicit RunMember(bool shares) : shares_(shares) {}
  bool shares() const { return shares_; }
  // As the run admits it: its work then runs under a savepoint of the run's transaction.
  virtual void enter_run() noexcept = 0;
  // Once the run's commit is settled: the checkpoint it claimed, and the commit's failure, which
  // becomes the answer of every request of the run.
  virtual void settled(std::uint64_t change, const std::optional<CommandError>& failure) noexcept = 0;

 protected:
  ~RunMember() = default;

 private:
  bool shares_;
};

// One request's savepoint inside a run: its refusal or what it threw rolls back its own work and
// takes back the notices it published, and nobody else's.
class MemberSavepoint {
 public:
  explicit MemberSavepoint(Engine& engine);
  ~MemberSavepoint();
  MemberSavepoint(const MemberSavepoint&) = delete;
  MemberSavepoint& operator=(const MemberSavepoint&) = delete;
  // The refusal when the savepoint could not be begun; nothing ran then.
  const std::optional<CommandError>& refusal() const { return refusal_; }
  // Keeps the request's work in the run's transaction.
  void keep();

 private:
  Engine& engine_;
  std::uint64_t seq_before_;
  std::int64_t changes_before_;
  std::size_t rows_before_;
  bool open_ = false;
  std::optional<CommandError> refusal_;
};

class OneCommitRun final : public FairLock::Run {
 public:
  // The lock settles every run it admitted anyone to before it lets go.
  explicit OneCommitRun(Engine& engine) : engine_(engine) {}
  OneCommitRun(const OneCommitRun&) = delete;
  OneCommitRun& operator=(const OneCommitRun&) = delete;

  bool admits(FairLock::Errand& errand) noexcept override;
  // The file's check once for the run, then its commit; the members hear how it went.
  void settle() noexcept override;

 private:
  Engine& engine_;
  std::vector<RunMember*> members_;
  std::chrono::steady_clock::time_point began_;
  std::uint64_t seq_before_ = 0;
};

// Lets go of the engine's lock held by this thread, answering first those in line behind it, the
// ones that share a commit in runs.
void let_go_answering(Engine& engine);

}  // namespace velk::core::engine
