// Parsing a person's web page template against the report's fields, and rendering it.
#include "app/web_pages/web_template.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "app/text_trim.hpp"
#include "app/web_pages/web_page_writer.hpp"
#include "core/formula/letter_case.hpp"
#include "core/json/utf8_char.hpp"
#include "core/value/text/white_space.hpp"

namespace velk::app {
namespace {

using State = MarkupScanner::State;
using Where = MarkupScanner::Where;

// One code point and its byte length; bytes that are not well formed read as U+FFFD, as a
// browser reads them.
std::pair<char32_t, std::size_t> decode_at(std::string_view s, std::size_t at) {
  const core::json::Utf8Char c = core::json::decode_utf8(s, at);
  return {c.code_point, c.length};
}

using core::value::is_white_space;

bool is_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string lower_bytes(std::string_view bytes) { return core::formula::ascii_lower(bytes); }

// The words of a comment's text, joined with single spaces and in lower case.
std::string comment_words(std::string_view inside) {
  std::string words;
  std::string word;
  for (std::size_t at = 0; at < inside.size();) {
    auto [c, length] = decode_at(inside, at);
    if (is_white_space(c)) {
      if (!word.empty()) {
        if (!words.empty()) words += ' ';
        words += word;
        word.clear();
      }
    } else {
      word += lower_bytes(inside.substr(at, length));
    }
    at += length;
  }
  if (!word.empty()) {
    if (!words.empty()) words += ' ';
    words += word;
  }
  return words;
}

std::uint64_t line_at(std::string_view text, std::size_t at) {
  return 1 + static_cast<std::uint64_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

// Elements whose address attributes load or run something: a record's address may not stand there.
bool loads_code(std::string_view tag) {
  static constexpr std::array<std::string_view, 6> tags{"script", "base", "object", "embed", "link", "meta"};
  return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

bool is_code_attribute(std::string_view attribute) {
  return attribute.starts_with("on") || attribute == "style" || attribute == "srcdoc";
}

TemplateProblem problem(std::uint64_t line, Problem kind, std::optional<std::string> name = std::nullopt) {
  return TemplateProblem{line, kind, std::move(name)};
}

}  // namespace

void MarkupScanner::scan(std::string_view markup) {
  for (std::size_t at = 0; at < markup.size();) {
    auto [c, length] = decode_at(markup, at);
    step(c, markup.substr(at, length));
    at += length;
  }
}

void MarkupScanner::end_tag() {
  if (!closing_ && (name_ == "script" || name_ == "style")) {
    state_ = State::raw;
    seen_.clear();
  } else {
    state_ = State::text;
  }
}

void MarkupScanner::step(char32_t c, std::string_view bytes) {
  switch (state_) {
    case State::text:
      if (c == '<') state_ = State::open;
      return;
    case State::open:
      if (c == '/') {
        state_ = State::closing;
      } else if (c == '!') {
        state_ = State::bang;
        dashes_ = 0;
      } else if (c == '?') {
        state_ = State::tag;
        name_.clear();
        closing_ = false;
        where_ = Where::between;
        attribute_.clear();
      } else if (is_letter(c)) {
        state_ = State::name;
        name_ = lower_bytes(bytes);
        closing_ = false;
      } else if (c != '<') {
        state_ = State::text;
      }
      return;
    case State::closing:
      if (is_letter(c)) {
        state_ = State::name;
        name_ = lower_bytes(bytes);
        closing_ = true;
      } else if (c == '>') {
        state_ = State::text;
      } else {
        state_ = State::tag;
        name_.clear();
        closing_ = true;
        where_ = Where::between;
        attribute_.clear();
      }
      return;
    case State::bang:
      if (c == '-') {
        if (dashes_ == 0) {
          dashes_ = 1;
        } else {
          state_ = State::comment;
          dashes_ = 0;
        }
      } else if (c == '>') {
        state_ = State::text;
      } else {
        state_ = State::tag;
        name_ = "!";
        closing_ = false;
        where_ = Where::between;
        attribute_.clear();
      }
      return;
    case State::comment:
      if (c == '-') {
        dashes_ = std::min(dashes_ + 1, 255);
      } else if (c == '>' && dashes_ >= 2) {
        state_ = State::text;
      } else {
        dashes_ = 0;
      }
      return;
    case State::name:
      if (c == '>') {
        end_tag();
      } else if (is_white_space(c) || c == '/') {
        state_ = State::tag;
        where_ = Where::between;
        attribute_.clear();
      } else {
        name_ += lower_bytes(bytes);
      }
      return;
    case State::tag: step_in_tag(c, bytes); return;
    case State::raw: {
      seen_ += lower_bytes(bytes);
      if (seen_.size() > 64) seen_.erase(0, seen_.size() - 64);
      const std::string end = "</" + name_;
      if (seen_.ends_with(end)) {
        state_ = State::name;
        closing_ = true;
      }
      return;
    }
  }
}

void MarkupScanner::step_in_tag(char32_t c, std::string_view bytes) {
  if (where_ == Where::quoted) {
    if (c == quote_) where_ = Where::between;
    return;
  }
  if (c == '>') {
    end_tag();
    return;
  }
  const bool space = is_white_space(c);
  switch (where_) {
    case Where::unquoted:
      if (space) where_ = Where::between;
      return;
    case Where::after_equals:
      if (c == '"' || c == '\'') {
        where_ = Where::quoted;
        quote_ = c;
      } else if (!space) {
        where_ = Where::unquoted;
      }
      return;
    case Where::attribute_name:
      if (c == '=')
        where_ = Where::after_equals;
      else if (space)
        where_ = Where::after_name;
      else if (c == '/')
        where_ = Where::between;
      else
        attribute_ += lower_bytes(bytes);
      return;
    case Where::after_name:
      if (c == '=') {
        where_ = Where::after_equals;
      } else if (c == '/') {
        where_ = Where::between;
      } else if (!space) {
        where_ = Where::attribute_name;
        attribute_ = lower_bytes(bytes);
      }
      return;
    case Where::between:
      if (c == '/' || space) return;
      if (c == '=') {
        where_ = Where::after_equals;
        attribute_.clear();
      } else {
        where_ = Where::attribute_name;
        attribute_ = lower_bytes(bytes);
      }
      return;
    case Where::quoted: return;
  }
}

std::optional<std::size_t> field_position(std::string_view name, const std::vector<std::string>& fields) {
  const std::string wanted = core::formula::ascii_lower(name);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (core::formula::ascii_lower(trim_white_space(fields[i])) == wanted) return i;
  }
  return std::nullopt;
}

namespace {

// What one placeholder's text names: a field of the record inside a block, or one of the page's own
// words anywhere but a field outside a block.
velk::Expected<TemplateNode, TemplateProblem> placeholder_node(const std::string& content, bool in_block,
                                                               const std::vector<std::string>& fields,
                                                               std::uint64_t line) {
  const std::size_t bar = content.find('|');
  const std::string name(trim_white_space(std::string_view(content).substr(0, bar)));
  std::optional<std::string> form;
  if (bar != std::string::npos)
    form = core::formula::ascii_lower(trim_white_space(std::string_view(content).substr(bar + 1)));
  const std::string lowered = core::formula::ascii_lower(name);
  const std::optional<std::size_t> position = field_position(name, fields);
  if (in_block && position) {
    if (form && *form != "link") return std::unexpected(problem(line, Problem::unknown_filter, content));
    return template_node::Field{*position, form.has_value()};
  }
  if (lowered == "title" || lowered == "date" || lowered == "count" || lowered == "report") {
    if (form) return std::unexpected(problem(line, Problem::unknown_filter, content));
    if (lowered == "report" && in_block) return std::unexpected(problem(line, Problem::report_inside));
    if (lowered == "title") return template_node::Title{};
    if (lowered == "date") return template_node::Date{};
    if (lowered == "count") return template_node::Count{};
    return template_node::Report{};
  }
  if (position) return std::unexpected(problem(line, Problem::field_outside, name));
  return std::unexpected(problem(line, Problem::unknown_name, name));
}

// A placeholder inside a tag stands only in a quoted attribute that runs no code; a field there is
// written as an address, and only where the address loads no code.
velk::Expected<TemplateNode, TemplateProblem> placed_in_tag(const MarkupScanner& scanner, TemplateNode node,
                                                            const std::string& content, std::uint64_t line) {
  if (scanner.where() == Where::after_equals || scanner.where() == Where::unquoted)
    return std::unexpected(problem(line, Problem::unquoted, content));
  if (scanner.where() != Where::quoted) return std::unexpected(problem(line, Problem::inside_tag, content));
  if (is_code_attribute(scanner.attribute())) return std::unexpected(problem(line, Problem::code_attribute, content));
  if (const auto* field = std::get_if<template_node::Field>(&node); field && field->link) {
    // An address in a script's src, a base's href, an object, an embed, a link or a meta
    // would load code or move the page elsewhere.
    if (loads_code(scanner.tag_name())) return std::unexpected(problem(line, Problem::code_attribute, content));
    return template_node::Address{field->position};
  }
  if (std::holds_alternative<template_node::Report>(node) || std::holds_alternative<template_node::Field>(node))
    return std::unexpected(problem(line, Problem::inside_tag, content));
  return node;
}

// The node as the markup before it places it: text and comments take any, a script's or a style's
// text none.
velk::Expected<TemplateNode, TemplateProblem> placed(const MarkupScanner& scanner, TemplateNode node,
                                                     const std::string& content, std::uint64_t line) {
  switch (scanner.state()) {
    case State::raw: return std::unexpected(problem(line, Problem::inside_script, content));
    case State::tag: return placed_in_tag(scanner, std::move(node), content, line);
    case State::open:
    case State::closing:
    case State::bang:
    case State::name: return std::unexpected(problem(line, Problem::inside_tag, content));
    case State::text:
    case State::comment: break;
  }
  return node;
}

// The nodes gathered so far, at the top or inside the open "each record" block.
class TemplateNodes {
 public:
  void add_markup(std::string_view text) { gathered_ += text; }

  velk::Expected<void, TemplateProblem> open_block(std::uint64_t line) {
    if (block_) return std::unexpected(problem(line, Problem::nested));
    flush();
    block_.emplace(line, std::vector<TemplateNode>{});
    return {};
  }

  velk::Expected<void, TemplateProblem> close_block(std::uint64_t line) {
    if (!block_) return std::unexpected(problem(line, Problem::end_without_each));
    flush();
    top_.push_back(template_node::Each{std::move(block_->second)});
    block_.reset();
    return {};
  }

  bool in_block() const { return block_.has_value(); }

  void add(TemplateNode node) {
    flush();
    target().push_back(std::move(node));
  }

  velk::Expected<std::vector<TemplateNode>, TemplateProblem> finish() {
    if (block_) return std::unexpected(problem(block_->first, Problem::unclosed));
    flush();
    return std::move(top_);
  }

 private:
  std::vector<TemplateNode>& target() { return block_ ? block_->second : top_; }

  void flush() {
    if (gathered_.empty()) return;
    target().push_back(template_node::Markup{std::move(gathered_)});
    gathered_.clear();
  }

  std::vector<TemplateNode> top_;
  std::optional<std::pair<std::uint64_t, std::vector<TemplateNode>>> block_;
  std::string gathered_;
};

}  // namespace

velk::Expected<std::vector<TemplateNode>, TemplateProblem> parse_template(std::string_view text,
                                                                          const std::vector<std::string>& fields) {
  TemplateNodes nodes;
  MarkupScanner scanner;
  std::size_t p = 0;
  while (true) {
    const std::size_t comment = text.find("<!--", p);
    const std::size_t brace = text.find("{{", p);
    if (comment == std::string_view::npos && brace == std::string_view::npos) {
      nodes.add_markup(text.substr(p));
      return nodes.finish();
    }
    const std::size_t z = std::min(comment, brace);
    nodes.add_markup(text.substr(p, z - p));
    scanner.scan(text.substr(p, z - p));
    const std::uint64_t line = line_at(text, z);

    if (z == comment) {
      const std::size_t close = text.find("-->", z + 4);
      if (close == std::string_view::npos) {
        nodes.add_markup(text.substr(z));
        return nodes.finish();
      }
      const std::string words = comment_words(text.substr(z + 4, close - z - 4));
      if (words == "each record") {
        if (auto opened = nodes.open_block(line); !opened) return std::unexpected(opened.error());
      } else if (words == "end each") {
        if (auto closed = nodes.close_block(line); !closed) return std::unexpected(closed.error());
      } else {
        const std::string_view whole = text.substr(z, close + 3 - z);
        nodes.add_markup(whole);
        scanner.scan(whole);
      }
      p = close + 3;
      continue;
    }

    const std::size_t close = text.find("}}", z + 2);
    if (close == std::string_view::npos || text.substr(z + 2, close - z - 2).find('\n') != std::string_view::npos)
      return std::unexpected(problem(line, Problem::open_placeholder));
    const std::string content(trim_white_space(text.substr(z + 2, close - z - 2)));
    auto node = placeholder_node(content, nodes.in_block(), fields, line);
    if (!node) return std::unexpected(node.error());
    auto at_its_place = placed(scanner, std::move(*node), content, line);
    if (!at_its_place) return std::unexpected(at_its_place.error());
    nodes.add(std::move(*at_its_place));
    p = close + 2;
  }
}

std::string render_template(const std::vector<TemplateNode>& nodes, const WebPage& page,
                            const std::vector<Cell>* record, const std::vector<std::string>& added) {
  std::string out;
  auto cell_at = [record](std::size_t position) -> const Cell* {
    return record != nullptr && position < record->size() ? &(*record)[position] : nullptr;
  };
  for (const TemplateNode& node : nodes) {
    std::visit(
        [&](const auto& n) {
          using N = std::decay_t<decltype(n)>;
          if constexpr (std::is_same_v<N, template_node::Markup>) {
            out += n.text;
          } else if constexpr (std::is_same_v<N, template_node::Title>) {
            out += escape_html(page.title);
          } else if constexpr (std::is_same_v<N, template_node::Date>) {
            out += escape_html(page.date);
          } else if constexpr (std::is_same_v<N, template_node::Count>) {
            out += fmt::format("{}", page.count);
          } else if constexpr (std::is_same_v<N, template_node::Report>) {
            out += report_html_wrapper(page, added);
          } else if constexpr (std::is_same_v<N, template_node::Field>) {
            if (const Cell* cell = cell_at(n.position))
              out += n.link ? cell_content(*cell, added) : html_lines(cell->text);
          } else if constexpr (std::is_same_v<N, template_node::Address>) {
            if (const Cell* cell = cell_at(n.position)) {
              if (auto link = admitted_link(cell->link, added)) out += escape_html(*link);
            }
          } else {
            for (const std::vector<Cell>& row : page.records) out += render_template(n.nodes, page, &row, added);
          }
        },
        static_cast<const TemplateNode::variant&>(node));
  }
  return out;
}

}  // namespace velk::app
