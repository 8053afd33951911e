// Fuzz target for the stored forms of a field's metadata: a database file may hold any bytes in
// type_json, rules and formatting. Each reader gives a value or refuses, and what reads is written
// back to a text that reads again as the same.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/schema/fields/field_meta_json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace schema = velk::core::schema;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const schema::Shown shown = schema::shown_from_stored(text);
  if (auto type = schema::field_type_from_stored(text)) {
    const std::string stored = schema::field_type_to_stored(*type, shown);
    auto again = schema::field_type_from_stored(stored);
    if (!again || !(*again == *type)) std::abort();
    if (!(schema::shown_from_stored(stored) == schema::shown_for_type(*type, shown))) std::abort();
  }
  const auto rules = schema::rules_from_stored(text);
  if (auto stored = schema::rules_to_json(rules); stored && !(schema::rules_from_stored(*stored) == rules))
    std::abort();
  const auto highlights = schema::highlights_from_stored(text);
  if (auto stored = schema::highlights_to_json(highlights);
      stored && !(schema::highlights_from_stored(*stored) == highlights))
    std::abort();
  return 0;
}
