// The JSON layer: declare a record once, then write it (compact, indented, counted) and read it
// (from JSON text, buffered content, or a parsed value).
//
// Declaring records. Next to the struct, in the struct's own namespace, one `describe` function
// (found by argument-dependent lookup) lists the members in declaration order:
//
//   namespace json = velk::core::json;
//
//   // (a) A plain record. Plain members are required; std::optional members may be missing or
//   //     null (written null, never left out); `json::defaulted` members may be missing and keep the
//   //     struct's default; `json::omit_default` members are also left out by the writer when they
//   //     hold their type's default (false, absent, 0); `json::usize` names a count "usize".
//   struct DatabaseInfo {
//     std::string display_name;
//     std::int32_t format_version = 0;
//     std::uint64_t table_count = 0;
//     std::optional<std::string> maintenance;
//     bool share_on_open = false;
//   };
//   constexpr auto describe(json::For<DatabaseInfo>) {
//     return json::record("DatabaseInfo",
//         json::member("display_name", &DatabaseInfo::display_name),
//         json::member("format_version", &DatabaseInfo::format_version),
//         json::member("table_count", &DatabaseInfo::table_count, json::usize),
//         json::member("maintenance", &DatabaseInfo::maintenance),
//         json::member("share_on_open", &DatabaseInfo::share_on_open, json::omit_default));
//   }
//
//   // (b) A unit enumeration: enumerators 0..N-1, their names in the same order. `.otherwise(e)`
//   //     reads every unknown name as e.
//   enum class Shade { yellow, green, blue, grey };
//   constexpr auto describe(json::For<Shade>) {
//     return json::names<Shade>("Shade", "yellow", "green", "blue", "grey");
//   }
//
//   // (c) An internally tagged record: a std::variant (or a struct deriving from one with
//   //     `using variant::variant;`) of one struct per variant, described in the variant's order.
//   //     A variant without members is an empty struct; messages name variants in CamelCase
//   //     ("struct variant Notice::RowChanged"), or as `.shown_as("...")` says.
//   struct RowChanged { std::string table; std::int64_t id = 0; };
//   struct SchemaChanged {};
//   using Notice = std::variant<RowChanged, SchemaChanged>;
//   constexpr auto describe(json::For<Notice>) {
//     return json::internally_tagged<Notice>("Notice", "notice",
//         json::alt<RowChanged>("row_changed",
//             json::member("table", &RowChanged::table), json::member("id", &RowChanged::id)),
//         json::alt<SchemaChanged>("schema_changed"));
//   }
//
//   // (d) An adjacently tagged record: the name under one key, the content under another. A
//   //     variant is a unit, a struct with its members, or a newtype holding one value of another
//   //     type: {"response":"tables","data":[...]}.
//   struct ListTables {};
//   struct DropField { std::string table, field; };
//   struct Ping { std::string token; };
//   struct Command : std::variant<ListTables, DropField, Ping> { using variant::variant; };
//   constexpr auto describe(json::For<Command>) {
//     return json::adjacently_tagged<Command>("Command", "command", "args",
//         json::alt<ListTables>("list_tables"),
//         json::alt<DropField>("drop_field",
//             json::member("table", &DropField::table), json::member("field", &DropField::field)),
//         json::newtype<Ping>("ping", &Ping::token));
//   }
//   // json::untagged<V>("Name", json::newtype<A>("", &A::payload), ...) tries each payload in turn.
//
// Using them:
//   std::string text = json::to_text(info);                 // compact
//   json::Result<Notice> n = json::from_text<Notice>(text);  // or the failure: n.error().text()
//   std::uint64_t bytes = json::byte_count(info);           // == json::to_text(info).size()
//   std::string file = json::to_indented_text(recent);      // the application-data files
// Records holding a std::filesystem::path can fail to write: use write_text / write_indented_text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/json/content.hpp"
#include "core/json/describe.hpp"
#include "core/json/error.hpp"
#include "core/json/roads.hpp"
#include "core/json/text_reader.hpp"
#include "core/json/writer.hpp"

namespace velk::core::json {

// ---- Reading ----

// One record from a whole JSON document; only whitespace may follow it.
template <class T>
Result<T> from_text(std::string_view text) {
  TextReader rd(text);
  T out{};
  if (!Codec<T>::read(TextRoad{&rd}, out) || !rd.finish()) {
    if (!rd.failed()) rd.fail_here(std::string(msg::expected_value));
    return std::unexpected(rd.take_error());
  }
  return out;
}

// One record from buffered content (a message without position on failure).
template <class T>
Result<T> from_content(const Content& content) {
  Failure failure;
  T out{};
  if (!Codec<T>::read(ContentRoad{&content, &failure}, out)) return std::unexpected(std::move(failure.error));
  return out;
}

// Reads one record at the reader's position inside a larger document (the reader keeps the failure).
template <class T>
bool read(TextReader& rd, T& out) {
  return Codec<T>::read(TextRoad{&rd}, out);
}

// A whole document held as buffered content.
Result<Content> content_from_text(std::string_view text);

// A whole document as a parsed value: what the page sends, read with its keys in byte order and
// the later of two equal keys standing (settle_parsed).
Result<Content> parsed_value_from_text(std::string_view text);

// One record from a parsed value (a message without position on failure).
template <class T>
Result<T> from_parsed_value(const Content& value) {
  Failure failure;
  T out{};
  if (!Codec<T>::read(ContentRoad{&value, &failure, 0, true}, out)) return std::unexpected(std::move(failure.error));
  return out;
}

// ---- Writing ----

// Whether a record holds a path somewhere (the one member kind whose writing can fail); looked
// for a few levels deep.
template <class T, int Depth = 6>
constexpr bool holds_path();

namespace detail {
template <class Tuple, int Depth>
constexpr bool members_hold_path() {
  return []<std::size_t... I>(std::index_sequence<I...>) {
    return (holds_path<typename pack_element_t<I, Tuple>::Type, Depth - 1>() || ...);
  }(std::make_index_sequence<pack_size_v<Tuple>>{});
}
template <class Tuple, int Depth>
constexpr bool alts_hold_path() {
  return []<std::size_t... I>(std::index_sequence<I...>) {
    auto one = []<class A>(std::type_identity<A>) {
      if constexpr (A::shape == Shape::fields) {
        return members_hold_path<decltype(std::declval<A>().members), Depth>();
      } else if constexpr (A::shape == Shape::newtype) {
        return holds_path<typename A::Payload, Depth - 1>();
      } else {
        return false;
      }
    };
    return (one(std::type_identity<pack_element_t<I, Tuple>>{}) || ...);
  }(std::make_index_sequence<pack_size_v<Tuple>>{});
}
}  // namespace detail

template <class T, int Depth>
constexpr bool holds_path() {
  if constexpr (Depth <= 0) {
    return false;
  } else if constexpr (std::is_same_v<T, std::filesystem::path>) {
    return true;
  } else if constexpr (requires { typename T::value_type; } && !std::is_same_v<T, std::string>) {
    if constexpr (requires { typename T::mapped_type; }) {
      return holds_path<typename T::mapped_type, Depth - 1>();
    } else {
      return holds_path<typename T::value_type, Depth - 1>();
    }
  } else if constexpr (Described<T>) {
    using D = std::remove_cvref_t<decltype(desc_of<T>)>;
    if constexpr (requires { desc_of<T>.members; }) {
      return detail::members_hold_path<decltype(desc_of<T>.members), Depth>();
    } else if constexpr (requires { desc_of<T>.alts; }) {
      return detail::alts_hold_path<decltype(desc_of<T>.alts), Depth>();
    } else {
      (void)sizeof(D);
      return false;
    }
  } else {
    return false;
  }
}

// Whether a record reads from JSON text under held rules as it reads from the parsed value of the
// same text, wherever the text reads at all: the same value, from members in any order (the text
// refuses a repeated member, which the parsed value would have settled, so that text is read again
// as the parsed value). Content kept as it came (document order, repeated keys) and records tried
// one form after another (untagged) differ, as do codecs that do not say otherwise with
// `static constexpr bool reads_as_parsed = true;`; a deeper record than the check looks at counts
// as differing.
template <class T, int Depth = 8>
constexpr bool reads_as_parsed();

namespace detail {
template <class Tuple, int Depth>
constexpr bool members_read_as_parsed() {
  return []<std::size_t... I>(std::index_sequence<I...>) {
    return (reads_as_parsed<typename pack_element_t<I, Tuple>::Type, Depth - 1>() && ...);
  }(std::make_index_sequence<pack_size_v<Tuple>>{});
}
template <class Tuple, int Depth>
constexpr bool alts_read_as_parsed() {
  return []<std::size_t... I>(std::index_sequence<I...>) {
    auto one = []<class A>(std::type_identity<A>) {
      if constexpr (A::shape == Shape::fields) {
        return members_read_as_parsed<decltype(std::declval<A>().members), Depth>();
      } else if constexpr (A::shape == Shape::newtype) {
        return reads_as_parsed<typename A::Payload, Depth - 1>();
      } else {
        return true;
      }
    };
    return (one(std::type_identity<pack_element_t<I, Tuple>>{}) && ...);
  }(std::make_index_sequence<pack_size_v<Tuple>>{});
}
}  // namespace detail

template <class T, int Depth>
constexpr bool reads_as_parsed() {
  if constexpr (Depth <= 0) {
    return false;
  } else if constexpr (std::is_same_v<T, float>) {
    return true;
  } else if constexpr (is_optional<T> || is_vector<T>) {
    return reads_as_parsed<typename T::value_type, Depth - 1>();
  } else if constexpr (is_text_map<T>) {
    return reads_as_parsed<typename T::mapped_type, Depth - 1>();
  } else if constexpr (requires { Codec<T>::reads_as_parsed; }) {
    return Codec<T>::reads_as_parsed;
  } else if constexpr (Described<T>) {
    if constexpr (!requires { Codec<T>::follows_descriptor; }) {
      return false;
    } else if constexpr (requires { desc_of<T>.members; }) {
      return detail::members_read_as_parsed<decltype(desc_of<T>.members), Depth>();
    } else if constexpr (requires { desc_of<T>.alts; }) {
      using D = std::remove_cvref_t<decltype(desc_of<T>)>;
      if constexpr (D::tagging == Tagging::untagged) {
        return false;
      } else {
        return detail::alts_read_as_parsed<decltype(desc_of<T>.alts), Depth>();
      }
    } else {
      return true;  // a unit enumeration: the text gives only names, which the parsed value gives too
    }
  } else {
    return reads_alike<T>();
  }
}

// Appends the compact text of a record; fails only for a path that is not valid Unicode, in which
// case what was appended must not be used.
template <class T>
Result<void> write_text(const T& value, std::string& out) {
  CompactWriter w(out);
  Codec<T>::write(w, value);
  if (w.error()) return std::unexpected(*w.error());
  return {};
}

template <class T>
Result<void> write_indented_text(const T& value, std::string& out) {
  IndentedWriter w(out);
  Codec<T>::write(w, value);
  if (w.error()) return std::unexpected(*w.error());
  return {};
}

// The compact text of a record that holds no path (such a record cannot fail to be written).
template <class T>
std::string to_text(const T& value) {
  static_assert(!holds_path<T>(), "a record with a path can fail to be written: use write_text");
  std::string out;
  CompactWriter w(out);
  Codec<T>::write(w, value);
  return out;
}

template <class T>
std::string to_indented_text(const T& value) {
  static_assert(!holds_path<T>(), "a record with a path can fail to be written: use write_indented_text");
  std::string out;
  IndentedWriter w(out);
  Codec<T>::write(w, value);
  return out;
}

// The byte length of the record's compact text, counted without building it. Where the record
// cannot be written, the count reached is the answer.
template <class T>
std::uint64_t byte_count(const T& value) {
  CountingWriter w;
  Codec<T>::write(w, value);
  return w.sink().count();
}

// Writes a record into any writer (for records that embed others by hand).
template <class W, class T>
void write(W& w, const T& value) {
  Codec<T>::write(w, value);
}

}  // namespace velk::core::json
