// The small records declared with the answers themselves (pong and grid_deleted; the reading
// answers' records live with the data area).
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "core/data/read_answers.hpp"
#include "core/json/json.hpp"

namespace velk::core {

struct Pong {
  std::string token;  // the ping's token, unchanged
  bool operator==(const Pong&) const = default;
};

constexpr auto describe(json::For<Pong>) { return json::record("Pong", json::member("token", &Pong::token)); }

struct GridDeleted {
  std::uint64_t steps = 0;  // steps whose reference to the deleted grid was cleared
  bool operator==(const GridDeleted&) const = default;
};

constexpr auto describe(json::For<GridDeleted>) {
  return json::record("GridDeleted", json::member("steps", &GridDeleted::steps));
}

// The seven answer records are read as struct variants of Response: objects only.
template <class T>
inline constexpr bool is_answer_record =
    std::is_same_v<T, Pong> || std::is_same_v<T, Records> || std::is_same_v<T, Located> ||
    std::is_same_v<T, Filled> || std::is_same_v<T, GridDeleted> || std::is_same_v<T, Exported> ||
    std::is_same_v<T, CsvText>;

// The kind `done` carries this and is written without "data".
struct NoData {
  bool operator==(const NoData&) const = default;
};

}  // namespace velk::core
