// Every kind's arguments at once: the variant a Command holds, for the files that work on every kind
// (the protocol's writers, the finds a command carries, the dispatch).
#pragma once

#include <new>

#include "core/protocol/command.hpp"
#include "core/protocol/command_catalogue.hpp"

namespace velk::core::protocol {

struct CommandRoom {
  static CommandArgs& held(Command& c) { return *std::launder(reinterpret_cast<CommandArgs*>(c.room())); }
  static const CommandArgs& held(const Command& c) {
    return *std::launder(reinterpret_cast<const CommandArgs*>(c.room()));
  }
};

inline const CommandArgs& all_args(const Command& c) { return CommandRoom::held(c); }

}  // namespace velk::core::protocol
