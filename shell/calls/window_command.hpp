// What a window command is: how it runs, its area, its parameters and their types, its handler and
// whether it needs the window's desk. Its rows are in window_command_rows.hpp.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace velk::shell {

enum class Runs : std::uint8_t { sync, async };

// How an argument's JSON value must look before the command sees it.
enum class ArgType : std::uint8_t {
  text,       // a JSON string
  number,     // any JSON number
  integer,    // a whole JSON number within signed 64 bits
  boolean,    // true or false
  text_list,  // an array of strings
  record,     // an object, read further by the command itself
};

struct WindowParameter {
  std::string_view parameter;  // snake_case, as the command names it; the page sends its camelCase form
  ArgType type;
  bool optional = false;  // optional arguments accept null (and a missing key)
};

// The area a command belongs to.
enum class Area : std::uint8_t {
  engine,
  windows,
  database_files,
  backups,
  text_files,
  links,
  import,
  mail,
  sharing,
  diagnostics,
};

struct CallContext;
struct Reply;
using WindowHandler = Reply (*)(CallContext&);

struct WindowCommand {
  std::string_view name;
  Runs runs;
  Area area;
  std::span<const WindowParameter> args;
  WindowHandler handler;
  bool needs_desk = false;  // runs on the calling window's database
};

// "create_as" -> "createAs": each "_" followed by a letter becomes that letter in capitals.
inline std::string camel_case_key(std::string_view parameter) {
  std::string key;
  key.reserve(parameter.size());
  bool upper_next = false;
  for (const char c : parameter) {
    if (c == '_') {
      upper_next = true;
      continue;
    }
    key += upper_next && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    upper_next = false;
  }
  return key;
}

}  // namespace velk::shell
