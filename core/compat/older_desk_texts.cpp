// Building and recognising the older-desk texts.
#include "core/compat/older_desk_texts.hpp"

#include "core/value/text/utf8.hpp"
#include "core/variable/counter_checks.hpp"
#include "core/variable/counter_value.hpp"

namespace velk::core::compat::older_texts {

std::string related_field_note(std::string_view relationship, std::string_view field, std::string_view suffix) {
  std::string out(relationship);
  out += related_separator;
  out += field;
  out += suffix;
  return out;
}

bool is_related_note_of(std::string_view text, std::string_view relationship) {
  const std::size_t head = relationship.size() + related_separator.size();
  if (text.size() < head || !text.starts_with(relationship) ||
      text.substr(relationship.size(), related_separator.size()) != related_separator) {
    return false;
  }
  for (std::string_view suffix : {related_needs_170, related_needs_172}) {
    if (text.size() >= head + suffix.size() && text.ends_with(suffix)) {
      const std::string_view middle = text.substr(head, text.size() - head - suffix.size());
      if (!trim_white_space(middle).empty()) return true;
    }
  }
  return false;
}

std::string counter_note(const Counter& counter) {
  return "numbered from " + counter_text(counter, counter.start) + ", counting up by " + std::to_string(counter.step) +
         " " + std::string(counter_marker);
}

std::string counter_next_numbers(const Counter& counter) {
  const std::int64_t second = nth_counter_number(counter.start, counter.step, 2);  // held at the 64-bit limits
  return "the next number: " + counter_text(counter, counter.start) + ", " + counter_text(counter, second) +
         ", \u2026 " + std::string(counter_marker);
}

bool is_counter_description(const Counter& counter, const std::optional<FieldDefault>& value) {
  if (!value) return false;
  const auto* expression = std::get_if<field_default::Expression>(&*value);
  if (expression == nullptr) return false;
  return expression->sql == counter_note(counter) || expression->sql == counter_next_numbers(counter);
}

std::string formula_text_literal(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  out += '"';
  for (char c : text) {
    out += c;
    if (c == '"') out += '"';
  }
  out += '"';
  return out;
}

namespace {
constexpr std::string_view open_table_head = "The step \"Open a table\" opens '";
constexpr std::string_view open_table_tail = ". It needs Velkora 1.7.0 or later.";
}  // namespace

std::string find_again_note() { return "The step \"Find again\" needs Velkora 1.7.0 or later."; }

std::string open_table_note(std::string_view table_name, const std::optional<std::string>& form,
                            const std::optional<std::string>& find, const std::optional<std::string>& app) {
  std::string out(open_table_head);
  out += table_name;
  out += "'";
  bool written = false;
  if (form) {
    out += " on the form '" + *form + "'";
    written = true;
  }
  if (find) {
    out += std::string(written ? "," : "") + " with the records of the saved find '" + *find + "'";
    written = true;
  }
  if (app) out += std::string(written ? "," : "") + " in the app '" + *app + "'";
  out += open_table_tail;
  return out;
}

bool is_open_table_placeholder(std::string_view formula) {
  if (formula.size() < 3 || formula.front() != '"' || formula.back() != '"') return false;
  std::string inner;
  const std::string_view between = formula.substr(1, formula.size() - 2);
  for (std::size_t i = 0; i < between.size(); ++i) {
    if (between[i] == '"') {
      if (i + 1 >= between.size() || between[i + 1] != '"') return false;  // a lone quote
      ++i;
    }
    inner += between[i];
  }
  return inner.size() > open_table_head.size() + open_table_tail.size() && inner.starts_with(open_table_head) &&
         inner.ends_with(open_table_tail);
}

}  // namespace velk::core::compat::older_texts
