// The shapes the engine's reader checks a command's arguments against, printed for the page's
// in-browser engine so it refuses a malformed request with the reader's own words: each member's
// kind (text, yes/no, a number of a width, a name of a set, a list, a record, a tagged record),
// whether it must be sent, and the records met inside, each printed once and named by its place in
// one table.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "core/json/json.hpp"
#include "core/json/strict_names.hpp"
#include "core/macro/step.hpp"
#include "core/value/convert/value_form.hpp"
#include "tools/command_types/hand_written.hpp"
#include "tools/command_types/ts_types.hpp"

namespace velk::tools {

// Types whose hand-written codec reads exactly what another type's codec reads.
template <class T>
struct ReadsAs {
  using type = void;
};
template <>
struct ReadsAs<core::report::TextPoints> {
  using type = double;
};
template <>
struct ReadsAs<core::report::HeldPath> {
  using type = std::optional<std::string>;
};
// A cell value is read as the tagged record of its nine kinds.
template <>
struct ReadsAs<core::value::Value> {
  using type = core::value::form::Form;
};
// The step an only_if carries reads as an optional step.
template <>
struct ReadsAs<core::macro::Boxed<core::macro::Step>> {
  using type = std::optional<core::macro::Step>;
};

class MemberShapes {
 public:
  explicit MemberShapes(TsTypes& ts) : ts_(ts) {}

  // The members of a record's descriptor in the order it declares them: [name, shape, required].
  template <class Tuple>
  std::string members(const Tuple& t) {
    std::string out = "[";
    json::apply_pack([&](const auto&... m) { ((out += member(m)), ...); }, t);
    if (out.size() > 1) out.resize(out.size() - 2);
    return out + "]";
  }

  // The table of records the shapes name by their place.
  std::string table() const {
    std::string out = "[\n";
    for (std::size_t i = 0; i < records_.size(); ++i) out += "  " + records_[i] + ", // " + std::to_string(i) + "\n";
    return out + "]";
  }

 private:
  template <class M>
  std::string member(const M& m) {
    using Type = typename M::Type;
    // Defaulted members and optional values may be left out; only an optional value may be null.
    const bool required = (m.bits & (json::omit_default_bit | json::defaulted_bit)) == 0 && !json::is_optional<Type>;
    std::string shape;
    if constexpr (std::is_same_v<Type, std::uint64_t>) {
      shape = (m.bits & json::usize_bit) ? "'usize'" : this->shape<Type>();
    } else if constexpr (std::is_same_v<Type, std::optional<std::uint64_t>>) {
      shape = (m.bits & json::usize_bit) ? "{ nullable: 'usize' }" : this->shape<Type>();
    } else {
      shape = this->shape<Type>();
    }
    // An optional value without a default may be missing from an object, but not from the end of
    // the array form of the record.
    const bool in_array = !required && (m.bits & json::defaulted_bit) == 0;
    return "['" + std::string(m.name) + "', " + shape + ", " + (required ? "true" : "false") +
           (in_array ? ", true" : "") + "], ";
  }

  template <class T>
  std::string shape() {
    if constexpr (!std::is_void_v<typename ReadsAs<T>::type>) {
      return shape<typename ReadsAs<T>::type>();
    } else if constexpr (std::is_same_v<T, core::value::Written>) {
      // A whole number, or a text of one.
      return "'whole'";
    } else if constexpr (std::is_same_v<T, core::design::LabelWidth>) {
      return "'label_width'";
    } else if constexpr (std::is_same_v<T, core::find::Criterion>) {
      // The criterion's own members, and its test read from the keys that are not its own.
      return "{ criterion: " + test_place() + " }";
    } else if constexpr (requires { HandWritten<T>::read_members; }) {
      // A hand-written codec that reads a record's members is checked as that record.
      return "{ record: " + std::to_string(place<T>([&] {
               return "{ kind: 'record', name: 'struct " + std::string(HandWritten<T>::record_name) +
                      "', members: " + members(HandWritten<T>::read_members) + " }";
             })) +
             " }";
    } else if constexpr (HandWritten<T>::known) {
      // A hand-written codec is checked only where it travels as plain text.
      return HandWritten<T>::template ts<TsTypes>(ts_) == "string" ? "'text'" : "'any'";
    } else if constexpr (std::is_same_v<T, bool>) {
      return "'boolean'";
    } else if constexpr (std::is_same_v<T, std::string>) {
      return "'text'";
    } else if constexpr (std::is_integral_v<T>) {
      return "'" + std::string(json::width_name<T>()) + "'";
    } else if constexpr (std::is_same_v<T, double>) {
      return "'f64'";
    } else if constexpr (std::is_same_v<T, float>) {
      return "'f32'";
    } else if constexpr (json::is_optional<T>) {
      return "{ nullable: " + shape<typename T::value_type>() + " }";
    } else if constexpr (json::is_vector<T>) {
      return "{ list: " + shape<typename T::value_type>() + " }";
    } else if constexpr (json::is_text_map<T>) {
      return "{ map: " + shape<typename T::mapped_type>() + " }";
    } else if constexpr (json::Described<T>) {
      return described<T>(json::desc_of<T>);
    } else {
      return "'any'";
    }
  }

  template <class T, class... Ms>
  std::string described(const json::RecordDesc<T, Ms...>& d) {
    return "{ record: " + std::to_string(place<T>([&] {
             return "{ kind: 'record', name: 'struct " + std::string(d.name) + "', members: " + members(d.members) +
                    " }";
           })) +
           " }";
  }

  template <class T, class V, json::Tagging K, class... As>
  std::string described(const json::TaggedDesc<V, K, As...>& d) {
    // Internally tagged records, the tag beside the members, and adjacently tagged ones, the tag and
    // the content side by side, are checked; untagged ones pass.
    if constexpr (K == json::Tagging::untagged) {
      return "'any'";
    } else if constexpr (K == json::Tagging::adjacent) {
      return "{ adjacent: " + std::to_string(place<T>([&] {
               std::string variants = "[";
               json::apply_pack(
                   [&](const auto&... a) {
                     ((variants += "['" + std::string(a.name) + "', " + variant(d, a) + ", '" +
                                   json::variant_expect("unit variant ", d, a).text() + "'], "),
                      ...);
                   },
                   d.alts);
               if (variants.size() > 1) variants.resize(variants.size() - 2);
               return "{ kind: 'adjacent', name: 'adjacently tagged enum " + std::string(d.name) + "', tag: '" +
                      std::string(d.tag) + "', content: '" + std::string(d.content) + "', variants: " + variants +
                      "] }";
             })) +
             " }";
    } else {
      return "{ tagged: " + std::to_string(place<T>([&] {
               std::string variants = "[";
               json::apply_pack(
                   [&](const auto&... a) {
                     ((variants += "['" + std::string(a.name) + "', " + variant(d, a) + "], "), ...);
                   },
                   d.alts);
               if (variants.size() > 1) variants.resize(variants.size() - 2);
               return "{ kind: 'tagged', name: 'internally tagged enum " + std::string(d.name) + "', tag: '" +
                      std::string(d.tag) + "', variants: " + variants + "] }";
             })) +
             " }";
    }
  }

  // The place of a find's test, an adjacently tagged record.
  std::string test_place() {
    const std::string test = shape<core::find::Test>();
    return test.substr(test.find(':') + 2, test.size() - test.find(':') - 4);
  }

  // A name of a set; held content may also give it by its position, unless its codec takes names
  // only; a set that reads unknown names as one of its own says which.
  template <class T, class E, std::size_t N>
  std::string described(const json::NamesDesc<E, N>& d) {
    std::string names;
    for (std::string_view n : d.names) names += (names.empty() ? "'" : ", '") + std::string(n) + "'";
    std::string out = "{ names: [" + names + "]";
    if constexpr (!std::is_base_of_v<json::StrictNamesCodec<T>, json::Codec<T>>) out += ", positions: true";
    if (d.fallback != json::no_name) out += ", otherwise: '" + std::string(d.names[d.fallback]) + "'";
    return out + " }";
  }

  template <class T, class D>
  std::string described(const D&) {
    return "'any'";
  }

  // A variant's members, read from the object that holds the tag: its own record, named as its
  // reader names it, or its payload's.
  template <class D, class A>
  std::string variant(const D& d, const A& a) {
    if constexpr (A::shape == json::Shape::fields) {
      records_.emplace_back();
      const std::size_t at = records_.size() - 1;
      const std::string name = json::variant_expect("struct variant ", d, a).text();
      records_[at] = "{ kind: 'record', name: '" + name + "', members: " + members(a.members) + " }";
      return "{ record: " + std::to_string(at) + " }";
    } else if constexpr (A::shape == json::Shape::newtype) {
      return shape<typename A::Payload>();
    } else {
      return "null";
    }
  }

  // The record's place in the table, taken before its members are printed so a record held inside
  // itself names the same place.
  template <class T, class Print>
  std::size_t place(Print print) {
    const std::type_index id(typeid(T));
    if (auto it = places_.find(id); it != places_.end()) return it->second;
    const std::size_t at = records_.size();
    places_.emplace(id, at);
    records_.emplace_back();
    records_[at] = print();
    return at;
  }

  TsTypes& ts_;
  std::map<std::type_index, std::size_t> places_;
  std::vector<std::string> records_;
};

}  // namespace velk::tools
