// The version that brought each kind, from the table by kind: the one file of the older-desk checks that
// reads every row, so that a command added compiles it again and not the checks that ask for one kind.
#include "core/compat/command_since.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

#include "core/compat/command_since_rows.hpp"

namespace velk::core::compat {
namespace {

constexpr DeskVersion newest_of_rows() {
  DeskVersion newest = command_since_rows[0];
  for (const DeskVersion& since : command_since_rows) newest = std::max(newest, since);
  return newest;
}
constexpr DeskVersion newest_since = newest_of_rows();
// A command newer than the program would be refused between two computers of this very build.
static_assert(newest_since <= versions::program,
              "a command's since is later than this program's version: raise it in CMakeLists.txt");

}  // namespace

DeskVersion command_since(CommandKind kind) { return command_since_rows[static_cast<std::size_t>(kind)]; }

DeskVersion newest_command_since() { return newest_since; }

}  // namespace velk::core::compat
