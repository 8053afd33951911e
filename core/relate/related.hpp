// Related and Several: a relationship as listed, with names and each side's multiplicity.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/relate/relationship.hpp"
#include "core/json/json.hpp"
#include "core/json/strict_names.hpp"

namespace velk::core::relate {

enum class Several : std::uint8_t { one, several };
inline constexpr std::array<std::string_view, 2> several_names{"one", "several"};

// The relationship's own keys stand at the top level of the listing's object.
struct Related {
  Relationship relationship;
  std::string from_table_name;
  std::string to_table_name;
  std::vector<std::string> from_field_names{};
  std::vector<std::string> to_field_names{};
  Several to_many = Several::one;    // to-records one from-record meets
  Several from_many = Several::one;  // from-records one to-record meets
  bool operator==(const Related&) const = default;
};

constexpr auto describe(json::For<Several>) { return json::names<Several>("Several", "one", "several"); }

}  // namespace velk::core::relate

namespace velk::core::json {

// Plain names: buffered content may not give them by position.
template <>
struct Codec<relate::Several> : StrictNamesCodec<relate::Several> {};

// The relationship's own keys stand at the listing's top level. The six listing keys are read as
// they come; the others are held and, once all six are there, read as the relationship.
template <>
struct Codec<relate::Related> {
  template <class W>
  static void write(W& w, const relate::Related& v) {
    w.begin_object();
    write_members(w, v.relationship, desc_of<relate::Relationship>.members);
    write_members(w, v, listing);
    w.end_object();
  }

  template <class R>
  static bool read(R r, relate::Related& out) {
    typename R::Obj obj;
    if (r.open(&obj, nullptr, Expect{"struct ", "Related"}) < 0) return false;
    std::array<bool, 6> seen{};
    Content held{Content::Map{}};
    auto& kept = std::get<Content::Map>(held.node);
    for (;;) {
      std::string_view key;
      int more = obj.next(key);
      if (more < 0) return false;
      if (more == 0) break;
      std::size_t i = find_member(listing, key);
      R v;
      if (i == no_name) {
        kept.emplace_back(std::string(key), Content{});
        if (!obj.value(v) || !v.buffer(kept.back().second)) return false;
        continue;
      }
      if (seen[i]) return r.fail(duplicate_field(member_name(listing, i)));
      seen[i] = true;
      if (!obj.value(v)) return false;
      bool ok = with_element(listing, i, [&](const auto& m, auto) {
        using M = typename std::remove_cvref_t<decltype(m)>::Type;
        return Codec<M>::read(v, out.*m.ptr);
      });
      if (!ok) return false;
    }
    if (!obj.close()) return false;
    for (std::size_t i = 0; i < seen.size(); ++i) {
      if (!seen[i]) return r.fail(missing_field(member_name(listing, i)));
    }
    Failure failure;
    if (read_fields(ContentRoad{&held, &failure}, out.relationship, desc_of<relate::Relationship>.members,
                    Expect{"struct ", "Relationship"}, false)) {
      return true;
    }
    return r.fail(std::move(failure.error.message));
  }

  // The six listing keys (the page's types are printed from them too).
  static constexpr auto listing = Pack{member("from_table_name", &relate::Related::from_table_name),
                                       member("to_table_name", &relate::Related::to_table_name),
                                       member("from_field_names", &relate::Related::from_field_names),
                                       member("to_field_names", &relate::Related::to_field_names),
                                       member("to_many", &relate::Related::to_many),
                                       member("from_many", &relate::Related::from_many)};
};

}  // namespace velk::core::json
