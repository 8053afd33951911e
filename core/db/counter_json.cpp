// A counter as the JSON object kept in _sys_field_meta.counts.
#include "core/db/counter_json.hpp"

namespace velk::core {
namespace {

std::optional<std::int64_t> whole(const nlohmann::json& value) {
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::nullopt;
}

}  // namespace

nlohmann::json counter_to_json(const Counter& counter) {
  nlohmann::json out = nlohmann::json::object();
  out["start"] = counter.start;
  out["step"] = counter.step;
  if (!counter.letters.empty()) out["letters"] = counter.letters;
  if (counter.digits != 0) out["digits"] = counter.digits;
  if (counter.next) out["next"] = *counter.next;
  return out;
}

std::optional<Counter> counter_from_json(const nlohmann::json& value) {
  if (!value.is_object()) return std::nullopt;
  Counter counter;
  const auto start = value.find("start");
  const auto step = value.find("step");
  if (start == value.end() || step == value.end()) return std::nullopt;
  const auto s = whole(*start);
  const auto t = whole(*step);
  if (!s || !t) return std::nullopt;
  counter.start = *s;
  counter.step = *t;
  if (const auto letters = value.find("letters"); letters != value.end()) {
    if (!letters->is_string()) return std::nullopt;
    counter.letters = letters->get<std::string>();
  }
  if (const auto digits = value.find("digits"); digits != value.end()) {
    const auto d = whole(*digits);
    if (!d || *d < 0 || *d > 255) return std::nullopt;
    counter.digits = static_cast<std::uint8_t>(*d);
  }
  if (const auto next = value.find("next"); next != value.end() && !next->is_null()) {
    const auto n = whole(*next);
    if (!n) return std::nullopt;
    counter.next = *n;
  }
  return counter;
}

}  // namespace velk::core
