// Command's members and every kind's make, emplace, args and args_if, compiled once for the whole program.
#include "core/protocol/command.hpp"

#include <new>

namespace velk::core::protocol {

static_assert(sizeof(CommandArgs) <= command_args_room,
              "an argument record outgrew the room a Command keeps: raise command_args_room in command.hpp");
static_assert(alignof(CommandArgs) <= command_args_alignment,
              "an argument record needs a stricter alignment: raise command_args_alignment in command.hpp");

CommandArgs& Command::held() { return *std::launder(reinterpret_cast<CommandArgs*>(room_)); }
const CommandArgs& Command::held() const { return *std::launder(reinterpret_cast<const CommandArgs*>(room_)); }
const CommandArgs& Command::all_args() const { return held(); }

Command::Command() : Command(make<CommandKind::describe_database>()) {}
Command::Command(const Command& other) { new (room_) CommandArgs(other.held()); }
Command::Command(Command&& other) noexcept { new (room_) CommandArgs(std::move(other.held())); }
Command& Command::operator=(const Command& other) {
  held() = other.held();
  return *this;
}
Command& Command::operator=(Command&& other) noexcept {
  held() = std::move(other.held());
  return *this;
}
Command::~Command() { held().~CommandArgs(); }
Command::Command(CommandArgs args) { new (room_) CommandArgs(std::move(args)); }

CommandKind Command::kind() const { return static_cast<CommandKind>(held().index()); }

bool Command::operator==(const Command& other) const { return held() == other.held(); }

template <CommandKind K>
Command Command::make(CommandArgsOf<K> args) {
  return Command(CommandArgs(std::in_place_index<static_cast<std::size_t>(K)>, std::move(args)));
}

template <CommandKind K>
CommandArgsOf<K>& Command::emplace() {
  return held().emplace<static_cast<std::size_t>(K)>();
}

template <CommandKind K>
const CommandArgsOf<K>& Command::args() const {
  return std::get<static_cast<std::size_t>(K)>(held());
}

template <CommandKind K>
const CommandArgsOf<K>* Command::args_if() const {
  return std::get_if<static_cast<std::size_t>(K)>(&held());
}

#define VELK_INSTANTIATE(kind_name, variant_name, record, ...)                                         \
  template Command Command::make<CommandKind::kind_name>(CommandArgsOf<CommandKind::kind_name>);       \
  template CommandArgsOf<CommandKind::kind_name>& Command::emplace<CommandKind::kind_name>();          \
  template const CommandArgsOf<CommandKind::kind_name>& Command::args<CommandKind::kind_name>() const; \
  template const CommandArgsOf<CommandKind::kind_name>* Command::args_if<CommandKind::kind_name>() const;
VELK_COMMAND_CATALOGUE(VELK_INSTANTIATE)
#undef VELK_INSTANTIATE

}  // namespace velk::core::protocol
