// The refusal that tells a desk whose import it waits behind.
#include "core/engine/state/turn_holder.hpp"

#include "core/value/said/said_build.hpp"

namespace velk::core::engine {

value::CommandError waiting_for_turn(const TurnFor& what) {
  return value::CommandError{
      value::command_error::Conflict{"Waiting for " + what.holder + "'s import into " + what.table + " to finish…",
                                     value::said("net.importRunning", {{"holder", what.holder}, {"table", what.table}}),
                                     std::nullopt,
                                     {}}};
}

bool is_waiting_for_turn(const value::CommandError& error) {
  const auto* conflict = std::get_if<value::command_error::Conflict>(&error.kind);
  return conflict != nullptr && conflict->said && conflict->said->key == "net.importRunning";
}

}  // namespace velk::core::engine
