// Reading a call's JSON arguments against its command's row: camelCase keys, checked types.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.hpp"
#include "shell/calls/window_command.hpp"
#include "core/json/json.hpp"

namespace velk::shell {

// The checked arguments of one call, by parameter name, as parsed values. Accessors are only asked
// for parameters of the command's row, with the row's type; the reading has checked them.
class CallArgs {
 public:
  const core::json::Content& value(std::string_view parameter) const;
  const std::string& text(std::string_view parameter) const;
  std::optional<std::string> optional_text(std::string_view parameter) const;
  // A text parameter that names a file, as the file system's bytes (core/json/path_text.hpp): the
  // page holds each path as the shell gave it, whatever bytes its name has.
  std::string path(std::string_view parameter) const;
  double number(std::string_view parameter) const;
  std::int64_t integer(std::string_view parameter) const;
  bool boolean(std::string_view parameter) const;
  std::vector<std::string> text_list(std::string_view parameter) const;

 private:
  friend velk::Expected<CallArgs, std::string> read_call_args(const WindowCommand&, const core::json::Content&);
  std::map<std::string, core::json::Content, std::less<>> values_;
};

// Reads every parameter of the row from the arguments object under its camelCase key. Keys no
// parameter names are ignored; a missing required key or a value of the wrong type fails with
// a text that names the argument and the command. A required record argument is only looked
// for: whatever it holds, null included, goes to its command's own reader, whose refusal says
// more than "not an object" could. A null or absent arguments object counts as empty.
velk::Expected<CallArgs, std::string> read_call_args(const WindowCommand& listed, const core::json::Content& arguments);

// The text of a call whose record argument does not read: "invalid args `{argument}` for command
// `{command}`: " and the reader's reason.
std::string invalid_args_text(std::string_view command, std::string_view argument, std::string_view reason);

// The shell's text for a call of a name the table lacks.
std::string unknown_command_text(std::string_view name);

}  // namespace velk::shell
