// A signed-in desk's request as the sharing host's engine answers it: beside the lock on a read
// lane when it is a reading, else under the lock behind the desk's standing, the gates and the
// older-desk checks, in the same turn as the window's requests.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/access/caller.hpp"
#include "core/compat/desk_version.hpp"
#include "core/engine/basics/answer.hpp"
#include "core/engine/state/engine_core.hpp"
#include "core/protocol/command.hpp"

namespace velk::core::engine {

// What the host knows of the desk that sent the request: who signed in, from which pairing (its
// device and when it was made), and the release it runs.
struct DeskAtWork {
  const Caller& caller;
  std::int64_t device_id = 0;
  const std::optional<std::string>& created_at;
  DeskVersion version;
};

struct DeskAnswer {
  Answer answer;
  // The account was suspended or removed: the host forgets the desk's sign-in.
  bool account_gone = false;
};

// `frame_text` is the request as it came, which the older-desk checks read a second time; `note`
// is told what the host's journal should hear of it.
DeskAnswer handle_desk_request(Engine& engine, const DeskAtWork& desk, const Command& command,
                               std::string_view frame_text, const std::function<void(std::string_view)>& note);

}  // namespace velk::core::engine
