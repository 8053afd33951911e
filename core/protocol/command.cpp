// Command's members and every kind's make, emplace, args and args_if, compiled once for the whole program.
#include "core/protocol/command.hpp"

namespace velk::core::protocol {

Command::Command() : Command(make<CommandKind::describe_database>()) {}
Command::Command(const Command&) = default;
Command::Command(Command&&) noexcept = default;
Command& Command::operator=(const Command&) = default;
Command& Command::operator=(Command&&) noexcept = default;
Command::~Command() = default;
Command::Command(CommandArgs args) : args_(std::move(args)) {}

CommandKind Command::kind() const { return static_cast<CommandKind>(args_.index()); }

bool Command::operator==(const Command&) const = default;

template <CommandKind K>
Command Command::make(CommandArgsOf<K> args) {
  return Command(CommandArgs(std::in_place_index<static_cast<std::size_t>(K)>, std::move(args)));
}

template <CommandKind K>
CommandArgsOf<K>& Command::emplace() {
  return args_.emplace<static_cast<std::size_t>(K)>();
}

template <CommandKind K>
const CommandArgsOf<K>& Command::args() const {
  return std::get<static_cast<std::size_t>(K)>(args_);
}

template <CommandKind K>
const CommandArgsOf<K>* Command::args_if() const {
  return std::get_if<static_cast<std::size_t>(K)>(&args_);
}

#define VELK_INSTANTIATE(kind_name, variant_name, record, ...)                                         \
  template Command Command::make<CommandKind::kind_name>(CommandArgsOf<CommandKind::kind_name>);       \
  template CommandArgsOf<CommandKind::kind_name>& Command::emplace<CommandKind::kind_name>();          \
  template const CommandArgsOf<CommandKind::kind_name>& Command::args<CommandKind::kind_name>() const; \
  template const CommandArgsOf<CommandKind::kind_name>* Command::args_if<CommandKind::kind_name>() const;
VELK_COMMAND_CATALOGUE(VELK_INSTANTIATE)
#undef VELK_INSTANTIATE

}  // namespace velk::core::protocol
