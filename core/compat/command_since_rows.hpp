// The since column of every row as a table by kind, for the files that work on every kind; the others ask
// command_since (core/compat/command_since.hpp).
#pragma once

#include <array>

#include "core/compat/desk_version.hpp"
#include "core/protocol/command_catalogue.hpp"

namespace velk::core::compat {

#define VELK_SINCE(name, number, variant, args, answer, rights, notice, since, ...) {kinds::name, versions::since},
inline constexpr std::array<DeskVersion, command_kind_count> command_since_rows =
    in_kind_order<DeskVersion>({VELK_COMMAND_CATALOGUE(VELK_SINCE)});
#undef VELK_SINCE

}  // namespace velk::core::compat
