// The closing handshake of each window: idle, script sent, asking.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace velk::shell {

enum class CloseState : std::uint8_t { idle = 0, script_sent = 1, asking = 2 };

// What to do with a person's close request.
enum class CloseStep : std::uint8_t {
  run_script,  // ask the page through the close script and hold the close (go ahead if it cannot run)
  hold,        // keep the window; the page's questions are on screen
  go_ahead,    // let the window close
};

class ClosingStates {
 public:
  CloseStep close_requested(std::string_view label);
  void asking(std::string_view label);     // close_asking
  void cancelled(std::string_view label);  // close_cancelled
  void forget(std::string_view label);     // the window was destroyed
  CloseState state(std::string_view label) const;

 private:
  mutable std::mutex lock_;
  std::map<std::string, CloseState, std::less<>> states_;
};

}  // namespace velk::shell
