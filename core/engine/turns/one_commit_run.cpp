// A run of requests in one transaction: admitted while it is short, settled by one commit.
#include "core/engine/turns/one_commit_run.hpp"

#include <fmt/format.h>
#include <sqlite3.h>

#include "core/db/files/file_still_here.hpp"
#include "core/db/sqlite/kept_statements.hpp"
#include "core/engine/state/checkpoint_claim.hpp"
#include "core/engine/commits/file_gone_words.hpp"
#include "core/protocol/catalogue/record_rows.hpp"
#include "core/protocol/catalogue/sharing_rows.hpp"
#include "core/value/errors/to_command_error.hpp"
#include "core/expected.hpp"

namespace velk::core::engine {
bool shares_commit(CommandKind kind) {
  return kind == kinds::commit_edit || kind == kinds::lock_record || kind == kinds::unlock_record;
}

MemberSavepoint::MemberSavepoint(Engine& engine)
    : engine_(engine),
      seq_before_(engine.notice_seq),
      changes_before_(sqlite3_total_changes64(engine.database.connection.handle())),
      rows_before_(engine.run_rows.noted()) {
  if (auto begun = run_kept(engine.database.connection, "SAVEPOINT velk_run_member", &engine.read_memo.statements());
      !begun) {
    refusal_ = to_command_error(CoreError(begun.error()));
    return;
  }
  open_ = true;
}

MemberSavepoint::~MemberSavepoint() {
  if (!open_) return;
  velk::ignore(engine_.database.connection.exec("ROLLBACK TO velk_run_member; RELEASE velk_run_member"),
               "already failing; the run's commit fails on what is left");
  take_back_notices(engine_, seq_before_);
  engine_.run_rows.take_back(rows_before_);
  engine_.read_memo.member_rolled_back(changes_before_, engine_.database.connection);
}

void MemberSavepoint::keep() {
  if (!open_) return;
  // A savepoint that cannot be let go is rolled back as a failure would be, by the destructor.
  if (run_kept(engine_.database.connection, "RELEASE velk_run_member", &engine_.read_memo.statements())) open_ = false;
}

bool OneCommitRun::admits(FairLock::Errand& errand) noexcept {
  auto* member = dynamic_cast<RunMember*>(&errand);
  if (member == nullptr || !member->shares()) return false;
  const auto now = std::chrono::steady_clock::now();
  if (members_.size() >= most_in_one_commit || (!members_.empty() && now - began_ > admits_for)) return false;
  if (members_.empty()) {
    const Connection& db = engine_.database.connection;
    // The write lock is taken first, as a request's own transaction takes it: a busy file or one
    // that may not be written is refused to that request alone, answered on its own.
    if (db.in_transaction() || !db.exec("BEGIN IMMEDIATE")) return false;
    began_ = now;
    seq_before_ = engine_.notice_seq;
    // Nobody of the run lets go of the lock to wait for a reading aside, as its transaction is open.
    engine_.read_memo.keep_lock_through(true);
    // What the gates, the designs and the totals learnt holds through the run, as none of its
    // requests changes a design, an account or a grant.
    engine_.read_memo.begin_run(db);
    engine_.write_shapes.begin_run();
    engine_.run_rows.begin(sqlite3_total_changes64(db.handle()));
  }
  member->enter_run();
  members_.push_back(member);
  return true;
}

void OneCommitRun::settle() noexcept {
  if (members_.empty()) return;
  const Connection& db = engine_.database.connection;
  std::optional<CommandError> failure;
  // A commit into a file that is no longer at its path, or was cut short, would be acknowledged and
  // then lost, so the run is rolled back and refused.
  // Readers of the state this commit makes wait for its carry rather than read the tables again.
  CarryComing coming(engine_.table_totals);
  if (auto gone = db::file_left_its_path(db, engine_.file_seen, &engine_.read_memo.statements())) {
    failure = file_gone_refusal(engine_.database.path, *gone);
  } else if (auto done = db.exec("COMMIT"); !done) {
    failure = to_command_error(CoreError(done.error()));
  }
  if (db.in_transaction())
    velk::ignore(db.exec("ROLLBACK"), "already failing; SQLite rolls back the rest as the connection closes");
  engine_.read_memo.keep_lock_through(false);
  engine_.read_memo.end_run(!failure);
  engine_.write_shapes.end_run(db, !failure);
  // The trail follows every commit of the engine's, the run's too, or the next one carries nothing.
  const auto step = engine_.commit_trail.step(db);
  const std::int64_t changes = sqlite3_total_changes64(db.handle());
  if (step && !failure) {
    engine_.run_rows.end(engine_.table_totals, &step->before, &step->after, changes);
  } else {
    engine_.run_rows.end(engine_.table_totals, nullptr, nullptr, changes);
  }
  if (failure) {
    take_back_notices(engine_, seq_before_);
    if (engine_.hooks.journal)
      engine_.hooks.journal(
          fmt::format("a commit of {} requests failed: {}", members_.size(), value::command_error_text(*failure)));
  }
  const std::uint64_t change = claim_checkpoint(engine_);
  for (RunMember* member : members_) member->settled(change, failure);
  members_.clear();
}

void let_go_answering(Engine& engine) {
  OneCommitRun run(engine);
  engine.mutex().unlock_answering(answered_per_turn, run);
}

}  // namespace velk::core::engine
