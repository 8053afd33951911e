// CommandKind: which of the catalogue's commands a request is, and the argument record each kind
// carries, named kind by kind. The catalogue's areas (core/protocol/catalogue/) give every kind its
// number and record, so a file that names a few kinds reads only their areas' lists, and a command
// added to another area does not compile it again.
#pragma once

#include <cstdint>
#include <string_view>

namespace velk::core::protocol {

// A kind's number is its index in every table by kind (core/protocol/command_catalogue.hpp).
enum class CommandKind : std::uint8_t {};

// The kinds without arguments carry this.
struct NoArgs {
  bool operator==(const NoArgs&) const = default;
};

// The argument record of a kind, given by its area's list.
template <CommandKind K>
struct KindArgs;

template <CommandKind K>
using CommandArgsOf = typename KindArgs<K>::type;

// The wire name, and the name used in refusal texts.
std::string_view command_name(CommandKind kind);
std::string_view command_variant_name(CommandKind kind);
// True for the kinds that take no arguments.
bool command_is_unit(CommandKind kind);

// An area's rows as kinds: kinds::<name> is the kind's number, KindArgs<kinds::<name>> its record.
#define VELK_KIND_OF(name, number, variant, args, ...) \
  namespace kinds {                                    \
  inline constexpr CommandKind name{number};           \
  }                                                    \
  template <>                                          \
  struct KindArgs<kinds::name> {                       \
    using type = args;                                 \
  };
#define VELK_KINDS(rows) rows(VELK_KIND_OF)

}  // namespace velk::core::protocol
