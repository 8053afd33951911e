// The catalogue of engine commands: the one table of every command, one row each, joined from the
// areas' lists in core/protocol/catalogue/. Only the files that work on every kind include it (the
// protocol's readers and writers, the engine's tables by kind, the older-desk checks, the page's
// printer); a file that names a few kinds includes their areas.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/protocol/catalogue/database_rows.hpp"
#include "core/protocol/catalogue/design_rows.hpp"
#include "core/protocol/catalogue/field_rows.hpp"
#include "core/protocol/catalogue/find_rows.hpp"
#include "core/protocol/catalogue/macro_rows.hpp"
#include "core/protocol/catalogue/message_rows.hpp"
#include "core/protocol/catalogue/people_rows.hpp"
#include "core/protocol/catalogue/query_rows.hpp"
#include "core/protocol/catalogue/record_rows.hpp"
#include "core/protocol/catalogue/relationship_rows.hpp"
#include "core/protocol/catalogue/report_rows.hpp"
#include "core/protocol/catalogue/sharing_rows.hpp"
#include "core/protocol/catalogue/table_rows.hpp"
#include "core/protocol/catalogue/variable_rows.hpp"
#include "core/protocol/command_kind.hpp"

// The command table: one row per engine command, each column written with its name; what each column
// takes is told in core/protocol/command_columns.hpp, which takes the names off before a table reads the
// row by place. Every row names every column, so a command cannot be added with a fact left out. The
// protocol reads the first columns; the engine's table, the older-desk checks and the handler registry
// expand the others (core/protocol/command_facts.hpp, core/compat/command_since.hpp), and
// tools/command_types prints the page's client types and tables from the same rows.
// clang-format off
#define VELK_COMMAND_CATALOGUE(X) \
  VELK_DATABASE_COMMANDS(X) \
  VELK_TABLE_COMMANDS(X) \
  VELK_FIELD_COMMANDS(X) \
  VELK_DESIGN_COMMANDS(X) \
  VELK_FIND_COMMANDS(X) \
  VELK_VARIABLE_COMMANDS(X) \
  VELK_MACRO_COMMANDS(X) \
  VELK_REPORT_COMMANDS(X) \
  VELK_QUERY_COMMANDS(X) \
  VELK_RELATIONSHIP_COMMANDS(X) \
  VELK_RECORD_COMMANDS(X) \
  VELK_PEOPLE_COMMANDS(X) \
  VELK_SHARING_COMMANDS(X) \
  VELK_MESSAGE_COMMANDS(X)
// clang-format on

namespace velk::core::protocol {

#define VELK_COUNT(...) +1
inline constexpr std::size_t command_kind_count = 0 VELK_COMMAND_CATALOGUE(VELK_COUNT);
#undef VELK_COUNT
static_assert(command_kind_count <= 256, "a kind is stored in one byte: CommandKind outgrew std::uint8_t");

// A table by kind, written from the rows in the areas' order: each value at its kind's number.
template <class T>
struct AtKind {
  CommandKind kind;
  T value;
};

template <class T, std::size_t N>
constexpr std::array<T, N> in_kind_order(const AtKind<T> (&rows)[N]) {
  static_assert(N == command_kind_count, "a table by kind has one row per kind");
  std::array<T, N> table{};
  for (const AtKind<T>& row : rows) table[static_cast<std::size_t>(row.kind)] = row.value;
  return table;
}

namespace detail {
// Every number from 0 to command_kind_count - 1 is one kind's, so the tables by kind have no holes.
consteval bool numbers_run_from_zero() {
  std::array<int, command_kind_count> taken{};
#define VELK_TAKE(name, number, ...) \
  if (number >= command_kind_count || taken[number]++ > 0) return false;
  VELK_COMMAND_CATALOGUE(VELK_TAKE)
#undef VELK_TAKE
  return true;
}
static_assert(numbers_run_from_zero(),
              "two commands share a number, or one skips past command_kind_count: a new command takes the "
              "number command_kind_count had before it");

}  // namespace detail

#define VELK_NAME(name, number, ...) {kinds::name, std::string_view{#name}},
inline constexpr std::array command_names = in_kind_order<std::string_view>({VELK_COMMAND_CATALOGUE(VELK_NAME)});
#undef VELK_NAME

#define VELK_VARIANT(name, number, variant, ...) {kinds::name, std::string_view{#variant}},
inline constexpr std::array command_variant_names =
    in_kind_order<std::string_view>({VELK_COMMAND_CATALOGUE(VELK_VARIANT)});
#undef VELK_VARIANT

#define VELK_UNIT(name, number, variant, args, ...) {kinds::name, std::is_same_v<args, NoArgs>},
inline constexpr std::array unit_kinds = in_kind_order<bool>({VELK_COMMAND_CATALOGUE(VELK_UNIT)});
#undef VELK_UNIT

}  // namespace velk::core::protocol
