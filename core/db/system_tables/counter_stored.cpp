// Reading and writing the stored form of a counter.
#include "core/db/system_tables/counter_stored.hpp"

#include "core/json/parsed_value.hpp"

namespace velk::core::db {

StoredCounter read_stored_counter(std::string_view text) {
  StoredCounter stored;
  auto value = json::parsed_value_from_text(text);
  // The stored form is an object; a counter's array form is for the page, never kept.
  if (!value || !std::holds_alternative<json::Content::Map>(value->node)) return stored;
  if (auto counter = json::from_parsed_value<Counter>(*value)) stored.counter = std::move(*counter);
  const json::Content* was = json::member_of(*value, "was");
  const auto* prefixes = was != nullptr ? std::get_if<json::Content::Map>(&was->node) : nullptr;
  if (prefixes == nullptr) return stored;
  CounterHistory history;
  for (const json::ContentMember& m : *prefixes) {
    auto next = json::from_parsed_value<std::int64_t>(m.second);
    if (!next) return stored;
    history[m.first] = *next;
  }
  stored.was = std::move(history);
  return stored;
}

std::string stored_counter_text(const std::optional<Counter>& counter, const CounterHistory& was) {
  json::Content stored;
  if (counter) {
    // A counter holds no path, so its value is always made.
    if (auto value = json::to_parsed_value(*counter)) stored = std::move(*value);
  }
  if (!std::holds_alternative<json::Content::Map>(stored.node)) stored.node = json::Content::Map{};
  if (!was.empty()) {
    json::Content::Map prefixes;
    for (const auto& [prefix, next] : was) prefixes.push_back({prefix, json::Content{next}});
    std::get<json::Content::Map>(stored.node).push_back({"was", json::Content{std::move(prefixes)}});
  }
  json::settle_parsed(stored);
  return json::content_text(stored);
}

}  // namespace velk::core::db
