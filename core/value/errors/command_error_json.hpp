// CommandError as JSON: {"error":kind,"data":{...}}, `said` always written, `at` only when set,
// a conflict's `stranded` only when it holds some.
#pragma once

#include <optional>
#include <string>

#include "core/json/json.hpp"
#include "core/value/errors/command_error.hpp"
#include "core/value/said/said_json.hpp"

namespace velk::core::value {

constexpr auto describe(json::For<StrandedRecords>) {
  return json::record("StrandedRecords", json::member("at", &StrandedRecords::at),
                      json::member("relationship", &StrandedRecords::relationship),
                      json::member("table", &StrandedRecords::table), json::member("count", &StrandedRecords::count),
                      json::member("fields", &StrandedRecords::fields));
}

namespace command_error {
constexpr auto describe(json::For<NotFound>) {
  return json::record("NotFound", json::member("what", &NotFound::what), json::member("said", &NotFound::said));
}
constexpr auto describe(json::For<Conflict>) {
  return json::record("Conflict", json::member("what", &Conflict::what), json::member("said", &Conflict::said),
                      json::member("at", &Conflict::at, json::omit_default),
                      json::member("stranded", &Conflict::stranded, json::omit_default));
}
constexpr auto describe(json::For<Stale>) {
  return json::record("Stale", json::member("table", &Stale::table), json::member("rows", &Stale::rows));
}
constexpr auto describe(json::For<Invalid>) {
  return json::record("Invalid", json::member("message", &Invalid::message), json::member("said", &Invalid::said),
                      json::member("at", &Invalid::at, json::omit_default));
}
constexpr auto describe(json::For<Denied>) {
  return json::record("Denied", json::member("action", &Denied::action), json::member("said", &Denied::said));
}
constexpr auto describe(json::For<Internal>) {
  return json::record("Internal", json::member("message", &Internal::message));
}
}  // namespace command_error

void write_command_error(const CommandError& e, std::string& out);
bool command_error_from_json(json::TextReader& rd, CommandError& out);
json::Result<CommandError> command_error_from_text(std::string_view text);
json::Result<CommandError> command_error_from_buffered(const json::Content& content);

}  // namespace velk::core::value

namespace velk::core::json {

template <>
struct Codec<value::CommandError> {
  template <class W>
  static void write(W& w, const value::CommandError& e);
  template <class R>
  static bool read(R r, value::CommandError& out);
};

}  // namespace velk::core::json
