// Command: one request to the engine of an open database, of one of the catalogue's kinds. A file that
// builds or reads one names its kind from the kind's area (core/protocol/catalogue/).
#pragma once

#include <cstddef>
#include <string_view>

#include "core/protocol/command_kind.hpp"

namespace velk::core::protocol {

// The room a Command keeps for its kind's argument record, checked against each record's size and
// alignment where the kind's members are compiled (core/protocol/command_kind_bodies.hpp).
inline constexpr std::size_t command_args_room = 1024;
inline constexpr std::size_t command_args_alignment = 8;

// A command holds the argument record of its kind in a room of its own. Copying, moving, comparing
// and destroying one go through a table by kind (core/protocol/command.cpp), and each kind's own
// members are compiled with its area's list (core/protocol/catalogue/*.cpp), so a command added to one
// area compiles that area's members, not every kind's.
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

  CommandKind kind() const { return kind_; }
  std::string_view name() const;

  // The arguments of kind K; std::bad_variant_access when the command is of another kind.
  template <CommandKind K>
  const CommandArgsOf<K>& args() const;
  // The same, or null for another kind.
  template <CommandKind K>
  const CommandArgsOf<K>* args_if() const;

  bool operator==(const Command&) const;

 private:
  // Ends the arguments' lifetime; the caller puts a record in the room at once.
  void destroy_args() noexcept;

  alignas(command_args_alignment) std::byte room_[command_args_room];
  CommandKind kind_;
};

}  // namespace velk::core::protocol
