// The least of CommandError that turning core errors into answers needs: its six kinds and
// their payloads. A stand-in until the engine protocol's CommandError exists; it keeps these
// names, so switching is a change of include (its JSON forms belong to the protocol).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/value/said.hpp"

namespace velk::core {

namespace command_errors {

struct NotFound {
  std::string what;
  std::optional<Said> said;
  bool operator==(const NotFound&) const = default;
};
struct Conflict {
  std::string what;
  std::optional<Said> said;
  std::optional<std::uint64_t> at;
  bool operator==(const Conflict&) const = default;
};
struct Stale {
  std::string table;
  std::vector<std::int64_t> rows;
  bool operator==(const Stale&) const = default;
};
struct Invalid {
  std::string message;
  std::optional<Said> said;
  std::optional<std::uint64_t> at;
  bool operator==(const Invalid&) const = default;
};
struct Denied {
  std::string action;
  std::optional<Said> said;
  bool operator==(const Denied&) const = default;
};
struct Internal {
  std::string message;
  bool operator==(const Internal&) const = default;
};

}  // namespace command_errors

// In the protocol's order: not_found, conflict, stale, invalid, denied, internal.
using CommandError = std::variant<command_errors::NotFound, command_errors::Conflict,
                                  command_errors::Stale, command_errors::Invalid,
                                  command_errors::Denied, command_errors::Internal>;

}  // namespace velk::core
