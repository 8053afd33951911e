// A person's HTML template for a report's web page: the markup scanner that tells where a
// placeholder stands, parsing against the report's fields, and rendering.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/web_pages/web_page_records.hpp"
#include "app/web_pages/web_page_refusal.hpp"
#include "core/expected.hpp"

namespace velk::app {

struct TemplateNode;

namespace template_node {
struct Markup {
  std::string text;
  bool operator==(const Markup&) const = default;
};
struct Title {
  bool operator==(const Title&) const = default;
};
struct Date {
  bool operator==(const Date&) const = default;
};
struct Count {
  bool operator==(const Count&) const = default;
};
struct Report {
  bool operator==(const Report&) const = default;
};
struct Field {
  std::size_t position = 0;
  bool link = false;
  bool operator==(const Field&) const = default;
};
// A field's link standing inside a quoted attribute value (an href or a src).
struct Address {
  std::size_t position = 0;
  bool operator==(const Address&) const = default;
};
struct Each {
  std::vector<TemplateNode> nodes;
  bool operator==(const Each&) const;
};
}  // namespace template_node

struct TemplateNode
    : std::variant<template_node::Markup, template_node::Title, template_node::Date, template_node::Count,
                   template_node::Report, template_node::Field, template_node::Address, template_node::Each> {
  using variant::variant;
};

inline bool template_node::Each::operator==(const Each& other) const { return nodes == other.nodes; }

// Follows the template's markup one character at a time, to tell what a placeholder would stand in.
class MarkupScanner {
 public:
  enum class State : std::uint8_t { text, open, closing, bang, comment, name, tag, raw };
  enum class Where : std::uint8_t { between, attribute_name, after_name, after_equals, quoted, unquoted };

  void scan(std::string_view markup);

  State state() const { return state_; }
  Where where() const { return where_; }
  const std::string& tag_name() const { return name_; }
  const std::string& attribute() const { return attribute_; }

 private:
  void step(char32_t c, std::string_view bytes);
  void step_in_tag(char32_t c, std::string_view bytes);
  void end_tag();

  State state_ = State::text;
  Where where_ = Where::between;
  int dashes_ = 0;
  std::string name_;  // the tag's name, or the raw element's
  bool closing_ = false;
  char32_t quote_ = 0;
  std::string attribute_;
  std::string seen_;  // the last 64 bytes of raw text
};

// The position of the first field whose name, trimmed and in lower case, is `name` in lower case.
std::optional<std::size_t> field_position(std::string_view name, const std::vector<std::string>& fields);

velk::Expected<std::vector<TemplateNode>, TemplateProblem> parse_template(std::string_view text,
                                                                          const std::vector<std::string>& fields);

// The nodes written for the page; `record` is the current record's cells inside a block.
std::string render_template(const std::vector<TemplateNode>& nodes, const WebPage& page,
                            const std::vector<Cell>* record, const std::vector<std::string>& added);

}  // namespace velk::app
