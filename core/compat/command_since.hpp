// The version that brought each command, expanded from the catalogue's rows: no host older than it is sent the command.
#pragma once

#include <array>

#include "core/compat/desk_version.hpp"
#include "core/protocol/command_catalogue.hpp"

namespace velk::core::compat {

namespace since_detail {
#define VELK_SINCE(name, number, variant, args, answer, rights, notice, since, ...) {kinds::name, versions::since},
inline constexpr std::array<DeskVersion, command_kind_count> rows =
    in_kind_order<DeskVersion>({VELK_COMMAND_CATALOGUE(VELK_SINCE)});
#undef VELK_SINCE
}  // namespace since_detail

constexpr DeskVersion command_since(CommandKind kind) { return since_detail::rows[static_cast<std::size_t>(kind)]; }

}  // namespace velk::core::compat
