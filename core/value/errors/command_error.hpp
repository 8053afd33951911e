// CommandError: the failure answer of an engine request, of one of six kinds.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/value/said/said.hpp"

namespace velk::core::value {

// Records of another table that one edit of a commit would leave matching nothing: `count` of
// them in `table` (its ident), joined through `relationship`; `fields` are the idents of the join
// fields the edit changes, none for a deletion.
struct StrandedRecords {
  std::uint64_t at = 0;  // the position from 0 of the edit
  std::string relationship;
  std::string table;
  std::uint64_t count = 0;
  std::vector<std::string> fields{};
  bool operator==(const StrandedRecords&) const = default;
};

namespace command_error {
// `what` is worded to follow "not found: ".
struct NotFound {
  std::string what;
  std::optional<Said> said;
  bool operator==(const NotFound&) const = default;
};
// `at`: the position from 0 of the failing edit of a commit_edit; written only when set.
// `stranded`: what a commit asked to refuse stranding would have stranded; written only when some.
struct Conflict {
  std::string what;
  std::optional<Said> said;
  std::optional<std::uint64_t> at;
  std::vector<StrandedRecords> stranded{};
  bool operator==(const Conflict&) const = default;
};
struct Stale {
  std::string table;
  std::vector<std::int64_t> rows;  // the records that changed after the caller read them
  bool operator==(const Stale&) const = default;
};
struct Invalid {
  std::string message;
  std::optional<Said> said;
  std::optional<std::uint64_t> at;
  bool operator==(const Invalid&) const = default;
};
struct Denied {
  std::string action;  // worded to follow "not permitted: "
  std::optional<Said> said;
  bool operator==(const Denied&) const = default;
};
struct Internal {
  std::string message;
  bool operator==(const Internal&) const = default;
};
}  // namespace command_error

using CommandErrorKind = std::variant<command_error::NotFound, command_error::Conflict, command_error::Stale,
                                      command_error::Invalid, command_error::Denied, command_error::Internal>;

inline constexpr std::array<std::string_view, 6> command_error_names{"not_found", "conflict", "stale",
                                                                     "invalid",   "denied",   "internal"};
inline constexpr std::array<std::string_view, 6> command_error_variant_names{"NotFound", "Conflict", "Stale",
                                                                             "Invalid",  "Denied",   "Internal"};

struct CommandError {
  CommandErrorKind kind;

  CommandError() = default;
  // Any one kind is a command error of that kind.
  template <class K>
    requires std::is_constructible_v<CommandErrorKind, K&&>
  CommandError(K&& k) : kind(std::forward<K>(k)) {}  // NOLINT: implicit by design

  static CommandError not_found(std::string what) { return {command_error::NotFound{std::move(what), {}}}; }
  static CommandError conflict(std::string what) { return {command_error::Conflict{std::move(what), {}, {}, {}}}; }
  static CommandError stale(std::string table, std::vector<std::int64_t> rows) {
    return {command_error::Stale{std::move(table), std::move(rows)}};
  }
  static CommandError invalid(std::string message) { return {command_error::Invalid{std::move(message), {}, {}}}; }
  static CommandError denied(std::string action) { return {command_error::Denied{std::move(action), {}}}; }
  static CommandError internal(std::string message) { return {command_error::Internal{std::move(message)}}; }

  // Sets the message on the four kinds that carry one; the others ignore it.
  CommandError& with_said(Said said);
  // Sets the failing edit's position on conflict and invalid; the others ignore it.
  CommandError& with_at(std::uint64_t at);

  std::string_view name() const { return command_error_names[kind.index()]; }
  bool operator==(const CommandError&) const = default;
};

// The English text: "not found: ...", "3 row(s) in 't' changed since you read them", ...
std::string command_error_text(const CommandError& error);

}  // namespace velk::core::value
