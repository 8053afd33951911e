// The small records declared with the answers themselves (pong; the reading answers' records
// live with the data area, grid_deleted's with the grids).
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "core/data/reading/read_answers.hpp"
#include "core/design/grid.hpp"
#include "core/json/json.hpp"

namespace velk::core::protocol {

struct Pong {
  std::string token;  // the ping's token, unchanged
  bool operator==(const Pong&) const = default;
};

constexpr auto describe(json::For<Pong>) { return json::record("Pong", json::member("token", &Pong::token)); }

// The seven answer records are read as struct variants of Response: objects only.
template <class T>
inline constexpr bool is_answer_record =
    std::is_same_v<T, Pong> || std::is_same_v<T, Records> || std::is_same_v<T, Located> || std::is_same_v<T, Filled> ||
    std::is_same_v<T, GridDeleted> || std::is_same_v<T, Exported> || std::is_same_v<T, CsvText>;

// The kind `done` carries this and is written without "data".
struct NoData {
  bool operator==(const NoData&) const = default;
};

}  // namespace velk::core::protocol
