// The since column of every row as a table by kind: the one file of the older-desk checks that reads
// every row, so that a command added compiles it again and not the checks that ask for one kind.
#include "core/compat/command_since.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

#include "core/protocol/command_catalogue.hpp"

namespace velk::core::compat {
namespace {

#define VELK_SINCE(name, number, variant, args, answer, rights, notice, since, ...) {kinds::name, versions::since},
constexpr std::array<DeskVersion, command_kind_count> since_rows =
    in_kind_order<DeskVersion>({VELK_COMMAND_CATALOGUE(VELK_SINCE)});
#undef VELK_SINCE

constexpr DeskVersion newest_of_rows() {
  DeskVersion newest = since_rows[0];
  for (const DeskVersion& since : since_rows) newest = std::max(newest, since);
  return newest;
}

}  // namespace

DeskVersion command_since(CommandKind kind) { return since_rows[static_cast<std::size_t>(kind)]; }

DeskVersion newest_command_since() { return newest_of_rows(); }

}  // namespace velk::core::compat
