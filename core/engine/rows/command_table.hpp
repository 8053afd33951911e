// The per-command row that drives dispatch, expanded from the rows of the command catalogue: rights
// class, maintenance hold, daily purge, checkpoint, the answer kind and the notice the frame
// publishes after success. core/engine/rows/command_rows.hpp holds every kind's row, for the files that
// check every kind at compile time.
#pragma once

#include "core/engine/sight/command_rights.hpp"
#include "core/protocol/command_kind.hpp"
#include "core/protocol/response.hpp"

namespace velk::core::engine {

struct CommandRow {
  CommandKind kind;
  ClassKind cls;
  bool held;
  bool daily;
  bool checkpoint;
  FrameNotice notice;
  ResponseKind answer;  // what a success answers with
};

const CommandRow& command_row(CommandKind kind);

}  // namespace velk::core::engine
