// CommandTarget: where an import sends its engine commands, and the largest request it takes.
#pragma once

#include <cstdint>
#include <optional>

#include "core/access/caller.hpp"
#include "core/expected.hpp"
#include "core/protocol/command.hpp"
#include "core/protocol/response.hpp"
#include "core/value/errors/command_error.hpp"

namespace velk::import {

using TargetAnswer = velk::Expected<core::protocol::Response, core::value::CommandError>;

class CommandTarget {
 public:
  virtual ~CommandTarget() = default;
  virtual TargetAnswer run_command(const core::access::Caller& caller, const core::protocol::Command& command) = 0;
  // None: no limit (a database open here).
  virtual std::optional<std::uint64_t> request_limit() const = 0;
};

}  // namespace velk::import
