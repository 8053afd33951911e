// The CommandTargets of a window's imports: the engine of a database open here, without a request
// limit, and a sharing host's request connection, which takes requests of at most 60 MiB.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "app/opening/open_in_window.hpp"
#include "core/engine/engine_turn.hpp"
#include "import/request/command_target.hpp"

namespace velk::app {

inline constexpr std::uint64_t host_request_limit = 62'914'560;

// Borrows the engine for one check or run, and holds the engine's turn while it lives: no desk the
// database is shared with writes between the run's commands, into a table the run is filling.
class LocalTarget final : public import::CommandTarget {
 public:
  // `what` names the import to the desks that find the engine taken meanwhile.
  LocalTarget(WindowEngine& engine, core::engine::TurnFor what) : engine_(engine), shared_(engine.shared_engine()) {
    if (shared_) turn_.emplace(*shared_, std::move(what));
  }
  import::TargetAnswer run_command(const core::access::Caller& caller,
                                   const core::protocol::Command& command) override {
    return turn_ ? turn_->run(caller, command) : engine_.run(caller, command);
  }
  std::optional<std::uint64_t> request_limit() const override { return std::nullopt; }

 private:
  WindowEngine& engine_;
  std::shared_ptr<core::engine::Engine> shared_;  // outlives the turn, which is let go first
  std::optional<core::engine::EngineTurn> turn_;
};

// Sends each command over a host connection, with the caller that connection signed in as.
using HostSend = std::function<import::TargetAnswer(const core::protocol::Command&)>;

class HostTarget final : public import::CommandTarget {
 public:
  explicit HostTarget(HostSend send) : send_(std::move(send)) {}
  import::TargetAnswer run_command(const core::access::Caller&, const core::protocol::Command& command) override {
    return send_(command);
  }
  std::optional<std::uint64_t> request_limit() const override { return host_request_limit; }

 private:
  HostSend send_;
};

}  // namespace velk::app
