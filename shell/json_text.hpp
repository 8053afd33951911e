// JSON text to and from the page's value trees, until the project's own JSON layer takes over.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace velk::shell {

using Json = nlohmann::json;

// Reads one JSON document (RFC 8259, UTF-8): no trailing content, no duplicate keys, at most
// `max_depth` nested arrays and objects. Whole numbers that fit 64 bits stay whole numbers.
// The error names the problem and its byte offset.
std::expected<Json, std::string> read_json_text(std::string_view text, std::size_t max_depth = 256);

// Writes a value tree as compact JSON text (keys in the tree's byte order). U+2028 and U+2029
// are escaped so the text may also stand inside a script; non-finite numbers become null.
std::string write_json_text(const Json& value);

}  // namespace velk::shell
