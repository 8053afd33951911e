// Transitions of the closing handshake.
#include "shell/state/closing_states.hpp"

namespace velk::shell {

CloseStep ClosingStates::close_requested(std::string_view label) {
  std::scoped_lock hold(lock_);
  auto [it, added] = states_.try_emplace(std::string(label), CloseState::idle);
  const CloseState previous = it->second;
  switch (previous) {
    case CloseState::idle: it->second = CloseState::script_sent; return CloseStep::run_script;
    case CloseState::asking: return CloseStep::hold;
    case CloseState::script_sent:
      // A second request before the page answered: the person means it.
      return CloseStep::go_ahead;
  }
  return CloseStep::go_ahead;
}

void ClosingStates::asking(std::string_view label) {
  std::scoped_lock hold(lock_);
  states_.insert_or_assign(std::string(label), CloseState::asking);
}

void ClosingStates::cancelled(std::string_view label) {
  std::scoped_lock hold(lock_);
  states_.insert_or_assign(std::string(label), CloseState::idle);
}

void ClosingStates::forget(std::string_view label) {
  std::scoped_lock hold(lock_);
  if (auto it = states_.find(label); it != states_.end()) states_.erase(it);
}

CloseState ClosingStates::state(std::string_view label) const {
  std::scoped_lock hold(lock_);
  auto it = states_.find(label);
  return it == states_.end() ? CloseState::idle : it->second;
}

}  // namespace velk::shell
