// Command as JSON: written as {"command":name,"args":{...}}, read on the page's and the wire's roads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/json.hpp"
#include "core/protocol/command.hpp"

namespace velk::core::protocol {

// The kind of a name, compared exactly; no_name when it names no kind.
std::size_t command_kind_from_name(std::string_view name);

namespace command_json {

struct Kinds {
  static constexpr std::string_view type = "Command";
  static constexpr std::string_view tag = "command";
  static constexpr std::string_view content = "args";
  static json::NameSet names();
  static bool is_unit(std::size_t kind) { return command_is_unit(static_cast<CommandKind>(kind)); }
  template <class R>
  static bool read_payload(R r, std::size_t kind, Command& out);
};

template <class W>
void write(W& w, const Command& c);

}  // namespace command_json

// The compact text, appended; fails only for a kind whose arguments cannot be written yet.
json::Result<void> write_command(const Command& c, std::string& out);
// The bytes write_command appends, counted without writing them.
void command_json_size(const Command& c, std::uint64_t& count);

// The page road: the `command` argument of the bridge's `execute`, a parsed value.
json::Result<Command> command_from_parsed_value(const json::Content& value);

// The page road from the text the page sent, read once: straight into the command where that is
// sure to end as reading the text's parsed value would, else through the parsed value, so that
// every refusal keeps the parsed value's message.
json::Result<Command> command_from_page_text(std::string_view text);
// The straight read alone: the command, or none where only the parsed value may decide (the text
// is refused, repeats a key, or holds arguments that read otherwise from the text).
std::optional<Command> command_straight_from_page_text(std::string_view text);
// The same for the command under `key` of an object of arguments (other keys passed over): none
// where only the object's parsed value may decide.
std::optional<Command> command_straight_under_key(std::string_view arguments, std::string_view key);

// The wire road: the command at the reader's position (the value of a frame's "command").
bool command_from_json(json::TextReader& rd, Command& out);
// A whole document holding one command.
json::Result<Command> command_from_text(std::string_view text);
// Buffered content (a command held before it could be read).
json::Result<Command> command_from_content(const json::Content& content);

}  // namespace velk::core::protocol

namespace velk::core::json {

template <>
struct Codec<protocol::Command> {
  template <class W>
  static void write(W& w, const protocol::Command& c) {
    protocol::command_json::write(w, c);
  }
  template <class R>
  static bool read(R r, protocol::Command& out);
};

}  // namespace velk::core::json
