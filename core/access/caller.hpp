// Caller: who sends a command to the engine.
#pragma once

#include <cstdint>
#include <string>

#include "core/namespaces.hpp"

namespace velk::core::access {

struct Caller {
  std::string name;          // display name, shown as the holder of locks and maintenance
  std::int64_t user_id = 0;  // the account's id in _sys_users
  bool admin = false;        // set by the sharing host at sign-in; the gates read the account afresh
  bool full_rights = false;  // not limited by roles: the window of this computer

  // A recorded holder is the same person when both the id and the flag match; names are not compared.
  bool same_person(std::int64_t other_id, bool other_full) const {
    return user_id == other_id && full_rights == other_full;
  }
};

}  // namespace velk::core::access
