// TypeScript types printed from the record descriptors: one declaration per described record,
// enumeration and tagged record, in the shape its JSON writer gives it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "core/json/json.hpp"
#include "core/macro/boxed.hpp"

namespace velk::tools {

namespace json = core::json;

// Types whose codec is written by hand: the TypeScript they travel as, or nothing for the described
// types whose descriptor already says it. Specialised beside the generator's list of such types.
template <class T>
struct HandWritten {
  static constexpr bool known = false;
};

template <class T>
inline constexpr bool is_boxed_v = false;
template <class T>
inline constexpr bool is_boxed_v<core::macro::Boxed<T>> = true;

class TsTypes {
 public:
  // The TypeScript of T, declaring the named types it needs on the way.
  template <class T>
  std::string type() {
    if constexpr (HandWritten<T>::known) {
      return HandWritten<T>::template ts<TsTypes>(*this);
    } else if constexpr (std::is_same_v<T, bool>) {
      return "boolean";
    } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::filesystem::path>) {
      return "string";
    } else if constexpr (std::is_integral_v<T>) {
      return sizeof(T) >= 8 ? "Whole" : "number";
    } else if constexpr (std::is_floating_point_v<T>) {
      return "number";
    } else if constexpr (std::is_same_v<T, json::Content>) {
      return "Json";
    } else if constexpr (json::is_optional<T>) {
      return type<typename T::value_type>() + " | null";
    } else if constexpr (is_boxed_v<T>) {
      return type<std::remove_cvref_t<decltype(*std::declval<const T&>())>>() + " | null";
    } else if constexpr (json::is_vector<T>) {
      return "Array<" + type<typename T::value_type>() + ">";
    } else if constexpr (json::is_text_map<T>) {
      return "Record<string, " + type<typename T::mapped_type>() + ">";
    } else if constexpr (json::Described<T>) {
      if (sending_ && sends_looser<T>()) return sent<T>(json::desc_of<T>);
      return named<T>(json::desc_of<T>);
    } else {
      static_assert(sizeof(T) == 0, "a type the generator cannot print: add it to the hand-written list");
      return {};
    }
  }

  // The members of a descriptor's pack as the lines of an object type.
  template <class Tuple>
  std::string members(const Tuple& t) {
    std::string out;
    json::apply_pack([&](const auto&... m) { ((out += member_line(m)), ...); }, t);
    return out;
  }

  // Whether the page may send T in a looser shape than the engine writes it: T, or a record it holds,
  // has a member the reader lets be missing (defaulted, or an optional value) that the writer always writes.
  template <class T>
  bool sends_looser() {
    if constexpr (HandWritten<T>::known) {
      if constexpr (requires { HandWritten<T>::template looser<TsTypes>(*this); }) {
        return HandWritten<T>::template looser<TsTypes>(*this);
      } else {
        return false;
      }
    } else if constexpr (json::is_optional<T> || json::is_vector<T>) {
      return sends_looser<typename T::value_type>();
    } else if constexpr (is_boxed_v<T>) {
      return sends_looser<std::remove_cvref_t<decltype(*std::declval<const T&>())>>();
    } else if constexpr (json::is_text_map<T>) {
      return sends_looser<typename T::mapped_type>();
    } else if constexpr (json::Described<T>) {
      // A record met again inside itself adds nothing to what its other members say.
      const std::type_index id(typeid(T));
      if (!looking_.insert(id).second) return false;
      const bool looser = looser_desc(json::desc_of<T>);
      looking_.erase(id);
      return looser;
    } else {
      return false;
    }
  }

  // Names T's declaration `name` when T has none yet (a command's arguments: SaveFindArgs).
  template <class T>
  void prefer_name(const std::string& name) {
    const std::type_index id(typeid(T));
    if (names_.contains(id) || taken_.contains(name)) return;
    preferred_.emplace(id, name);
  }

  // A hand-written declaration, printed once under its name.
  std::string declare(const std::string& name, const std::string& text) {
    if (taken_.insert(name).second) declarations_.push_back(text);
    return name;
  }

  const std::vector<std::string>& declarations() const { return declarations_; }

  // Types asked for from here on are sent by the page (a command's arguments): a member the reader
  // lets be missing may be left out, so a record with such a member the writer always writes is
  // sent in its own looser shape, beside the written one the engine's answers use.
  void sending(bool on) { sending_ = on; }

 private:
  template <class M>
  std::string member_line(const M& m) {
    using Type = typename M::Type;
    // Members that may be missing are optional. The engine's writer leaves out only the omit_default
    // ones; a record the page only sends may also leave out defaulted members and optional values.
    const bool left_out = (m.bits & json::omit_default_bit) != 0;
    const bool may_miss = left_out || (sending_ && ((m.bits & json::defaulted_bit) != 0 || json::is_optional<Type>));
    return "  " + std::string(m.name) + (may_miss ? "?: " : ": ") + type<Type>() + ";\n";
  }

  template <class Tuple>
  bool looser_members(const Tuple& t) {
    return json::apply_pack(
        [&](const auto&... m) {
          auto one = [&](const auto& d) {
            using Type = typename std::remove_cvref_t<decltype(d)>::Type;
            const bool written_always = (d.bits & json::omit_default_bit) == 0;
            const bool may_miss = (d.bits & json::defaulted_bit) != 0 || json::is_optional<Type>;
            return (written_always && may_miss) || sends_looser<Type>();
          };
          return (false || ... || one(m));
        },
        t);
  }

  template <class T, class... Ms>
  bool looser_desc(const json::RecordDesc<T, Ms...>& d) {
    return looser_members(d.members);
  }

  template <class E, std::size_t N>
  bool looser_desc(const json::NamesDesc<E, N>&) {
    return false;
  }

  template <class V, json::Tagging K, class... As>
  bool looser_desc(const json::TaggedDesc<V, K, As...>& d) {
    return json::apply_pack(
        [&](const auto&... a) {
          auto one = [&](const auto& alt) {
            using A = std::remove_cvref_t<decltype(alt)>;
            if constexpr (K == json::Tagging::untagged ||
                          (A::shape != json::Shape::unit && A::shape != json::Shape::fields)) {
              return sends_looser<typename A::Payload>();
            } else if constexpr (A::shape == json::Shape::fields) {
              return looser_members(alt.members);
            } else {
              return false;
            }
          };
          return (false || ... || one(a));
        },
        d.alts);
  }

  // The shape the page sends T in, where it is looser than the written one: named after the written
  // declaration with "Input" (FieldTypeInput), or T's own name when the engine never writes T.
  template <class T, class D>
  std::string sent(const D& d) {
    const std::type_index id(typeid(T));
    if (auto it = sent_names_.find(id); it != sent_names_.end()) return it->second;
    std::string name;
    if (names_.contains(id)) {
      name = names_.at(id) + "Input";
      for (int n = 2; taken_.contains(name); ++n) name = names_.at(id) + "Input" + std::to_string(n);
      taken_.insert(name);
    } else {
      bool fresh = false;
      name = claim<T>(d.name, fresh);
    }
    // Named before the body is printed, so a record held inside itself refers to this name.
    sent_names_.emplace(id, name);
    declarations_.push_back(declaration(name, d));
    return name;
  }

  template <class T>
  std::string claim(std::string_view wanted, bool& fresh) {
    const std::type_index id(typeid(T));
    if (auto it = names_.find(id); it != names_.end()) {
      fresh = false;
      return it->second;
    }
    std::string name(wanted);
    if (auto it = preferred_.find(id); it != preferred_.end()) name = it->second;
    // A second record of the same name is named after the record that holds it: ReportColumn.
    // An answer's own record that meets a held record's name says it is the answer: RecordsAnswer.
    if (taken_.contains(name)) name = within_.empty() ? name + "Answer" : within_.back() + name;
    for (int n = 2; taken_.contains(name); ++n) name = std::string(wanted) + std::to_string(n);
    taken_.insert(name);
    names_.emplace(id, name);
    fresh = true;
    return name;
  }

  // The declaration of a described type, under the name claimed for it the first time it is met.
  template <class T, class D>
  std::string named(const D& d) {
    bool fresh = false;
    std::string name = claim<T>(d.name, fresh);
    // Claimed before the body is printed, so a record held inside itself refers to this name.
    if (fresh) declarations_.push_back(declaration(name, d));
    return name;
  }

  template <class T, class... Ms>
  std::string declaration(const std::string& name, const json::RecordDesc<T, Ms...>& d) {
    within_.push_back(name);
    std::string body = members(d.members);
    within_.pop_back();
    // Type aliases rather than interfaces, so a record also fits the page's looser views of it.
    return "export type " + name + " = {\n" + body + "};\n";
  }

  template <class E, std::size_t N>
  std::string declaration(const std::string& name, const json::NamesDesc<E, N>& d) {
    std::string body;
    for (std::string_view n : d.names) body += (body.empty() ? "" : " | ") + quoted(n);
    return "export type " + name + " = " + body + ";\n";
  }

  template <class V, json::Tagging K, class... As>
  std::string declaration(const std::string& name, const json::TaggedDesc<V, K, As...>& d) {
    std::vector<std::string> alts;
    within_.push_back(name);
    json::apply_pack([&](const auto&... a) { (alts.push_back(alternative<K>(d, a)), ...); }, d.alts);
    within_.pop_back();
    std::string body;
    for (const std::string& a : alts) body += "\n  | " + a;
    return "export type " + name + " =" + body + ";\n";
  }

  template <json::Tagging K, class D, class A>
  std::string alternative(const D& d, const A& a) {
    const std::string tag = "{ " + std::string(d.tag) + ": " + quoted(a.name);
    if constexpr (K == json::Tagging::untagged) {
      return type<typename A::Payload>();
    } else if constexpr (A::shape == json::Shape::unit) {
      return tag + " }";
    } else if constexpr (A::shape == json::Shape::fields) {
      std::string body = inline_members(a.members);
      if constexpr (K == json::Tagging::internal) return tag + "; " + body + " }";
      return tag + "; " + std::string(d.content) + ": { " + body + " } }";
    } else if constexpr (K == json::Tagging::internal) {
      return "(" + tag + " } & " + type<typename A::Payload>() + ")";
    } else {
      return tag + "; " + std::string(d.content) + ": " + type<typename A::Payload>() + " }";
    }
  }

  template <class Tuple>
  std::string inline_members(const Tuple& t) {
    std::string lines = members(t);
    std::string out;
    std::size_t from = 0;
    while (from < lines.size()) {
      std::size_t end = lines.find('\n', from);
      std::string line = lines.substr(from + 2, end - from - 2);
      out += (out.empty() ? "" : " ") + line;
      from = end + 1;
    }
    if (!out.empty() && out.back() == ';') out.pop_back();
    return out;
  }

  static std::string quoted(std::string_view s) { return "'" + std::string(s) + "'"; }

  std::map<std::type_index, std::string> names_;
  std::vector<std::string> within_;  // the records being declared, outermost first
  std::map<std::type_index, std::string> preferred_;
  bool sending_ = false;
  std::map<std::type_index, std::string> sent_names_;  // the looser sending shapes, by record
  std::set<std::type_index> looking_;                  // the records sends_looser is inside
  std::set<std::string> taken_;
  std::vector<std::string> declarations_;
};

}  // namespace velk::tools
