// A stand-in JSON text reader and writer for the few values this folder stores as JSON text,
// until the project's JSON layer takes over: parse_json_text and write_json_text are its only
// entry points, and callers keep to nlohmann::json as the value tree.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace velk::core::json_seam {

// Strict RFC 8259 text into a value tree (a repeated key keeps its last value); the failure is
// a short description of what was wrong.
std::expected<nlohmann::json, std::string> parse_json_text(std::string_view text);

// Compact text: no white space, object members in key order, control characters escaped.
std::string write_json_text(const nlohmann::json& value);

}  // namespace velk::core::json_seam
