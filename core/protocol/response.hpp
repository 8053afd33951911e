// Response: the engine's answer to one command that succeeded, of one of the catalogue's kinds.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "core/protocol/response_catalogue.hpp"

namespace velk::core::protocol {

enum class ResponseKind : std::uint8_t {
#define VELK_KIND(name, variant, data) name,
  VELK_RESPONSE_CATALOGUE(VELK_KIND)
#undef VELK_KIND
};

inline constexpr std::array response_names{
#define VELK_NAME(name, variant, data) std::string_view{#name},
    VELK_RESPONSE_CATALOGUE(VELK_NAME)
#undef VELK_NAME
};

inline constexpr std::array response_variant_names{
#define VELK_VARIANT(name, variant, data) std::string_view{#variant},
    VELK_RESPONSE_CATALOGUE(VELK_VARIANT)
#undef VELK_VARIANT
};

inline constexpr std::size_t response_kind_count = response_names.size();
static_assert(response_kind_count <= 256, "a kind is stored in one byte: ResponseKind outgrew std::uint8_t");

namespace detail {
struct ResponseCatalogueEnd {};
template <class Tuple, class Seq>
struct ResponseVariantOf;
template <class Tuple, std::size_t... I>
struct ResponseVariantOf<Tuple, std::index_sequence<I...>> {
  using type = std::variant<std::tuple_element_t<I, Tuple>...>;
};
using ResponseDataTuple = std::tuple<
#define VELK_DATA(name, variant, data) data,
    VELK_RESPONSE_CATALOGUE(VELK_DATA)
#undef VELK_DATA
        ResponseCatalogueEnd>;
}  // namespace detail

// One alternative per kind, at the kind's index.
using ResponseData =
    detail::ResponseVariantOf<detail::ResponseDataTuple, std::make_index_sequence<response_kind_count>>::type;

template <ResponseKind K>
using ResponseDataOf = std::variant_alternative_t<static_cast<std::size_t>(K), ResponseData>;

constexpr std::string_view response_name(ResponseKind kind) { return response_names[static_cast<std::size_t>(kind)]; }

// The room a Response keeps for its variant, checked in response.cpp, for the reason Command keeps one.
inline constexpr std::size_t response_data_room = 1536;
inline constexpr std::size_t response_data_alignment = 8;

// As with Command, the variant's members are compiled once, in response.cpp, not in every handler.
class Response {
 public:
  Response();
  Response(const Response&);
  Response(Response&&) noexcept;
  Response& operator=(const Response&);
  Response& operator=(Response&&) noexcept;
  ~Response();

  template <ResponseKind K>
  static Response make(ResponseDataOf<K> data = {});

  ResponseKind kind() const;
  std::string_view name() const { return response_name(kind()); }

  template <ResponseKind K>
  const ResponseDataOf<K>& data() const;
  template <ResponseKind K>
  const ResponseDataOf<K>* data_if() const;
  // The kind's data to change where it is (an answer adapted before it is written), which spares
  // copying a large answer into a new one.
  template <ResponseKind K>
  ResponseDataOf<K>& data_to_change();
  const ResponseData& all_data() const;

  bool operator==(const Response&) const;

 private:
  explicit Response(ResponseData data);
  ResponseData& held();
  const ResponseData& held() const;
  alignas(response_data_alignment) std::byte room_[response_data_room];
};

}  // namespace velk::core::protocol
