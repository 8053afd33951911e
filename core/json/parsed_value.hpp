// Records turned into parsed values (the form whose text has every object's keys in byte order),
// and small steps over content.
#pragma once

#include <string>

#include "core/json/json.hpp"

namespace velk::core::json {

// The compact text of a value as it stands.
inline std::string content_text(const Content& value) {
  std::string out;
  CompactWriter w(out);
  Codec<Content>::write(w, value);
  return out;
}

// A record as a parsed value; fails only for a path that is not valid Unicode.
template <class T>
Result<Content> to_parsed_value(const T& value) {
  std::string text;
  if (auto written = write_text(value, text); !written) return std::unexpected(written.error());
  return parsed_value_from_text(text);
}

// The member under `key` of an object, or none.
inline const Content* member_of(const Content& object, std::string_view key) {
  const auto* map = std::get_if<Content::Map>(&object.node);
  if (map == nullptr) return nullptr;
  for (const ContentMember& m : *map) {
    if (m.first == key) return &m.second;
  }
  return nullptr;
}

}  // namespace velk::core::json
