// Command: one request to the engine of an open database, of one of the catalogue's kinds. A file that
// builds or reads one names its kind from the kind's area (core/protocol/catalogue/).
#pragma once

#include <cstddef>
#include <string_view>

#include "core/protocol/command_kind.hpp"

namespace velk::core::protocol {

// The room a Command keeps for its variant, checked against the variant's own size and alignment in
// command.cpp. A member of the variant's type would make every file that so much as passes a command
// along instantiate the variant of one alternative per kind, which costs about a second each.
inline constexpr std::size_t command_args_room = 1024;
inline constexpr std::size_t command_args_alignment = 8;

// The variant of one alternative per kind is costly to compile wherever it is built, copied, taken apart or
// destroyed, so all of that happens in command.cpp: here its members are only declared, and every
// kind's make, args and args_if are instantiated there once.
class Command {
 public:
  // A default command (describe_database) only asks; readers fill it in.
  Command();
  Command(const Command&);
  Command(Command&&) noexcept;
  Command& operator=(const Command&);
  Command& operator=(Command&&) noexcept;
  ~Command();

  template <CommandKind K>
  static Command make(CommandArgsOf<K> args = {});
  // Makes this a command of kind K with default arguments, for a reader to fill in where they stand.
  template <CommandKind K>
  CommandArgsOf<K>& emplace();

  CommandKind kind() const;
  std::string_view name() const;

  template <CommandKind K>
  const CommandArgsOf<K>& args() const;
  template <CommandKind K>
  const CommandArgsOf<K>* args_if() const;

  bool operator==(const Command&) const;

 private:
  // The variant's own members, where the whole catalogue is read (core/protocol/command_args.hpp).
  friend struct CommandRoom;
  std::byte* room() { return room_; }
  const std::byte* room() const { return room_; }
  alignas(command_args_alignment) std::byte room_[command_args_room];
};

}  // namespace velk::core::protocol
