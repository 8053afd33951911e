// The steps around every request answered under the engine's lock, the window's and the desks'
// alike: the memo's turn while the lock is held, then the checkpoint the request's change claimed,
// asked of the checkpoint's turn once the lock is let go, so that neither the next request nor this
// one's answer waits for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include "core/data/reading/read_memo.hpp"
#include "core/engine/basics/answer.hpp"
#include "core/engine/state/checkpoint_claim.hpp"
#include "core/engine/state/engine_core.hpp"
#include "core/engine/state/fair_lock.hpp"
#include "core/engine/turns/in_line.hpp"
#include "core/engine/turns/one_commit_run.hpp"

namespace velk::core::engine {

// One request's work under the lock, run by its own thread or by whoever holds the lock when its
// turn comes, on its own or in a run that shares one commit.
template <class Body>
class RequestErrand final : public RunMember {
 public:
  RequestErrand(Engine& engine, Body& body, bool shares) : RunMember(shares), engine_(engine), body_(body) {}

  void run() noexcept override {
    if (in_run_) return run_in_run();
    try {
      {
        data::MemoTurn turn(engine_.read_memo);
        answer_.emplace(body_());
      }
      change_ = claim_checkpoint(engine_);
    } catch (...) {
      failed_ = std::current_exception();
    }
  }

  void enter_run() noexcept override { in_run_ = true; }

  void settled(std::uint64_t change, const std::optional<CommandError>& failure) noexcept override {
    change_ = change;
    // Nothing of the run is stored, so no request of it is acknowledged; what one threw stays its own.
    if (failure && !failed_) answer_.emplace(std::unexpected(*failure));
  }

  // On the request's own thread, with the lock let go.
  Answer finish() {
    if (failed_) std::rethrow_exception(failed_);
    run_checkpoint(engine_, change_);
    return std::move(*answer_);
  }

 private:
  void run_in_run() noexcept {
    try {
      MemberSavepoint savepoint(engine_);
      if (savepoint.refusal()) {
        answer_.emplace(std::unexpected(*savepoint.refusal()));
        return;
      }
      {
        data::MemoTurn turn(engine_.read_memo);
        answer_.emplace(body_());
      }
      // A refusal keeps nothing of its request's work; the run's commit comes later, for all.
      if (*answer_) savepoint.keep();
    } catch (...) {
      failed_ = std::current_exception();
    }
  }

  Engine& engine_;
  Body& body_;
  bool in_run_ = false;
  std::optional<Answer> answer_;
  std::uint64_t change_ = 0;
  std::exception_ptr failed_;
};

// Runs `body` under the engine's lock in a memo turn (taking the lock first unless `held`), lets
// the lock go, answering some of those in line behind it, and runs the checkpoint. A request that
// finds the lock taken waits as `way` says (in_line_for): it leaves its body in line and sleeps
// until it is answered or handed the lock, and one that shares a commit may be answered in a run
// with others; a long reading sleeps until it is handed the lock and runs its body itself.
template <class Body>
Answer answer_in_turn(Engine& engine, bool held, Body&& body, InLine way = InLine::errand) {
  RequestErrand<std::remove_reference_t<Body>> errand(engine, body, way == InLine::shares_commit);
  if (!held && way == InLine::own_thread) {
    engine.mutex().lock();
    held = true;
  }
  if (held || !engine.mutex().lock_or_leave(errand)) {
    errand.run();
    let_go_answering(engine);
  }
  return errand.finish();
}

}  // namespace velk::core::engine
