// Command's members and every kind's make, emplace, args and args_if, compiled once for the whole program.
#include "core/protocol/command.hpp"

#include <new>
#include <utility>

#include "core/protocol/command_args.hpp"

namespace velk::core::protocol {

static_assert(sizeof(CommandArgs) <= command_args_room,
              "an argument record outgrew the room a Command keeps: raise command_args_room in command.hpp");
static_assert(alignof(CommandArgs) <= command_args_alignment,
              "an argument record needs a stricter alignment: raise command_args_alignment in command.hpp");

std::string_view command_name(CommandKind kind) { return command_names[static_cast<std::size_t>(kind)]; }
std::string_view command_variant_name(CommandKind kind) {
  return command_variant_names[static_cast<std::size_t>(kind)];
}
bool command_is_unit(CommandKind kind) { return unit_kinds[static_cast<std::size_t>(kind)]; }

namespace {
CommandArgs& held(Command& c) { return CommandRoom::held(c); }
const CommandArgs& held(const Command& c) { return CommandRoom::held(c); }
}  // namespace

Command::Command() { new (room_) CommandArgs(std::in_place_index<static_cast<std::size_t>(kinds::describe_database)>); }
Command::Command(const Command& other) { new (room_) CommandArgs(held(other)); }
Command::Command(Command&& other) noexcept { new (room_) CommandArgs(std::move(held(other))); }
Command& Command::operator=(const Command& other) {
  held(*this) = held(other);
  return *this;
}
Command& Command::operator=(Command&& other) noexcept {
  held(*this) = std::move(held(other));
  return *this;
}
Command::~Command() { held(*this).~CommandArgs(); }

CommandKind Command::kind() const { return static_cast<CommandKind>(held(*this).index()); }
std::string_view Command::name() const { return command_name(kind()); }

bool Command::operator==(const Command& other) const { return held(*this) == held(other); }

template <CommandKind K>
Command Command::make(CommandArgsOf<K> args) {
  Command c;
  held(c).template emplace<static_cast<std::size_t>(K)>(std::move(args));
  return c;
}

template <CommandKind K>
CommandArgsOf<K>& Command::emplace() {
  return held(*this).template emplace<static_cast<std::size_t>(K)>();
}

template <CommandKind K>
const CommandArgsOf<K>& Command::args() const {
  return std::get<static_cast<std::size_t>(K)>(held(*this));
}

template <CommandKind K>
const CommandArgsOf<K>* Command::args_if() const {
  return std::get_if<static_cast<std::size_t>(K)>(&held(*this));
}

#define VELK_INSTANTIATE(kind_name, ...)                                                   \
  template Command Command::make<kinds::kind_name>(CommandArgsOf<kinds::kind_name>);       \
  template CommandArgsOf<kinds::kind_name>& Command::emplace<kinds::kind_name>();          \
  template const CommandArgsOf<kinds::kind_name>& Command::args<kinds::kind_name>() const; \
  template const CommandArgsOf<kinds::kind_name>* Command::args_if<kinds::kind_name>() const;
VELK_COMMAND_CATALOGUE(VELK_INSTANTIATE)
#undef VELK_INSTANTIATE

}  // namespace velk::core::protocol
