// Command: one request to the engine of an open database, of one of the catalogue's kinds.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "core/protocol/command_catalogue.hpp"

namespace velk::core::protocol {

enum class CommandKind : std::uint8_t {
#define VELK_KIND(name, variant, args, ...) name,
  VELK_COMMAND_CATALOGUE(VELK_KIND)
#undef VELK_KIND
};

inline constexpr std::array command_names{
#define VELK_NAME(name, variant, args, ...) std::string_view{#name},
    VELK_COMMAND_CATALOGUE(VELK_NAME)
#undef VELK_NAME
};

inline constexpr std::array command_variant_names{
#define VELK_VARIANT(name, variant, args, ...) std::string_view{#variant},
    VELK_COMMAND_CATALOGUE(VELK_VARIANT)
#undef VELK_VARIANT
};

inline constexpr std::size_t command_kind_count = command_names.size();
static_assert(command_kind_count <= 256, "a kind is stored in one byte: CommandKind outgrew std::uint8_t");

namespace detail {
struct CatalogueEnd {};
template <class Tuple, class Seq>
struct VariantOfFirst;
template <class Tuple, std::size_t... I>
struct VariantOfFirst<Tuple, std::index_sequence<I...>> {
  using type = std::variant<std::tuple_element_t<I, Tuple>...>;
};
using CommandArgTuple = std::tuple<
#define VELK_ARGS(name, variant, args, ...) args,
    VELK_COMMAND_CATALOGUE(VELK_ARGS)
#undef VELK_ARGS
        CatalogueEnd>;
}  // namespace detail

// One alternative per kind, at the kind's index; kinds of one shape repeat the same record.
using CommandArgs = detail::VariantOfFirst<detail::CommandArgTuple, std::make_index_sequence<command_kind_count>>::type;

template <CommandKind K>
using CommandArgsOf = std::variant_alternative_t<static_cast<std::size_t>(K), CommandArgs>;

constexpr std::string_view command_name(CommandKind kind) { return command_names[static_cast<std::size_t>(kind)]; }
constexpr std::string_view command_variant_name(CommandKind kind) {
  return command_variant_names[static_cast<std::size_t>(kind)];
}

// True for the kinds that take no arguments.
constexpr bool command_is_unit(CommandKind kind);

// The room a Command keeps for its variant, checked against the variant's own size and alignment in
// command.cpp. A member of the variant's type would make every file that so much as passes a command
// along instantiate the variant of one alternative per kind, which costs about a second each.
inline constexpr std::size_t command_args_room = 1024;
inline constexpr std::size_t command_args_alignment = 8;

// The variant of one alternative per kind is costly to compile wherever it is built, copied, taken apart or
// destroyed, so all of that happens in command.cpp: here its members are only declared, and every
// kind's make, args and args_if are instantiated there once.
class Command {
 public:
  // A default command (describe_database) only asks; readers fill it in.
  Command();
  Command(const Command&);
  Command(Command&&) noexcept;
  Command& operator=(const Command&);
  Command& operator=(Command&&) noexcept;
  ~Command();

  template <CommandKind K>
  static Command make(CommandArgsOf<K> args = {});
  // Makes this a command of kind K with default arguments, for a reader to fill in where they stand.
  template <CommandKind K>
  CommandArgsOf<K>& emplace();

  CommandKind kind() const;
  std::string_view name() const { return command_name(kind()); }

  template <CommandKind K>
  const CommandArgsOf<K>& args() const;
  template <CommandKind K>
  const CommandArgsOf<K>* args_if() const;

  const CommandArgs& all_args() const;

  bool operator==(const Command&) const;

 private:
  explicit Command(CommandArgs args);
  CommandArgs& held();
  const CommandArgs& held() const;
  alignas(command_args_alignment) std::byte room_[command_args_room];
};

namespace detail {
template <std::size_t... I>
constexpr std::array<bool, sizeof...(I)> kinds_whose_args_are(std::index_sequence<I...>, auto pick) {
  return { pick.template operator()<std::variant_alternative_t<I, CommandArgs>>()... };
}
inline constexpr auto unit_kinds = kinds_whose_args_are(std::make_index_sequence<command_kind_count>{},
                                                        []<class A>() { return std::is_same_v<A, NoArgs>; });
}  // namespace detail

constexpr bool command_is_unit(CommandKind kind) { return detail::unit_kinds[static_cast<std::size_t>(kind)]; }

}  // namespace velk::core::protocol
