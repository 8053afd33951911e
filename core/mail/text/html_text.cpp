// HTML to text: libxml2's forgiving HTML parser, then our own walk over the tree.
#include "core/mail/text/html_text.hpp"

#include <array>
#include <climits>
#include <memory>
#include <span>
#include <string_view>

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

namespace velk::core::mail {
namespace {

struct DocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

bool name_in(const xmlNode* node, std::span<const std::string_view> names) {
  const std::string_view name(reinterpret_cast<const char*>(node->name));
  for (std::string_view n : names) {
    if (n == name) return true;
  }
  return false;
}

constexpr std::array<std::string_view, 6> skipped = {"head", "script", "style", "title", "template", "noscript"};
constexpr std::array<std::string_view, 30> blocks = {
    "p",  "div", "h1",    "h2",         "h3",       "h4",      "h5",      "h6",      "ul",     "ol",
    "li", "tr",  "table", "blockquote", "pre",      "hr",      "section", "article", "header", "footer",
    "dl", "dt",  "dd",    "form",       "fieldset", "address", "nav",     "aside",   "body",   "center"};

// Collects text, collapsing white space outside <pre> and keeping at most one empty line.
class TextSink {
 public:
  void text(std::string_view t, bool keep_spaces) {
    for (char c : t) {
      const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
      if (keep_spaces) {
        if (c == '\r') continue;
        if (c == '\n') {
          line_end();
        } else {
          put(c);
        }
      } else if (space) {
        pending_space_ = !at_line_start();
      } else {
        if (pending_space_) put(' ');
        pending_space_ = false;
        put(c);
      }
    }
  }
  void line_end() {
    pending_space_ = false;
    trim_line();
    out_ += '\n';
  }
  // Starts a new block: the line is ended unless one just was.
  void block() {
    pending_space_ = false;
    trim_line();
    if (!out_.empty() && out_.back() != '\n') out_ += '\n';
  }
  void cell() { pending_space_ = !at_line_start(); }
  std::string finish() {
    trim_line();
    while (!out_.empty() && out_.back() == '\n') out_.pop_back();
    return std::move(out_);
  }

 private:
  bool at_line_start() const { return out_.empty() || out_.back() == '\n'; }
  void put(char c) { out_ += c; }
  void trim_line() {
    while (!out_.empty() && (out_.back() == ' ' || out_.back() == '\t')) out_.pop_back();
  }
  std::string out_;
  bool pending_space_ = false;
};

}  // namespace

std::string html_to_text(std::string_view html) {
  if (html.empty() || html.size() > static_cast<std::size_t>(INT_MAX)) return {};
  const int options = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET;
  std::unique_ptr<xmlDoc, DocFree> doc(
      htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "UTF-8", options));
  if (!doc) return {};
  TextSink sink;
  // An explicit walk: the parser limits its own depth, and the walk never recurses.
  xmlNode* node = xmlDocGetRootElement(doc.get());
  int in_pre = 0;
  while (node) {
    bool descend = false;
    if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
      if (node->content) sink.text(reinterpret_cast<const char*>(node->content), in_pre > 0);
    } else if (node->type == XML_ELEMENT_NODE && !name_in(node, skipped)) {
      const std::string_view name(reinterpret_cast<const char*>(node->name));
      if (name == "br") {
        sink.line_end();
      } else if (name == "td" || name == "th") {
        sink.cell();
      } else if (name_in(node, blocks)) {
        sink.block();
      }
      if (name == "pre") ++in_pre;
      descend = node->children != nullptr;
    }
    if (descend) {
      node = node->children;
      continue;
    }
    // Up until a node has a next sibling, closing the blocks left on the way.
    while (node) {
      if (node->type == XML_ELEMENT_NODE && !name_in(node, skipped)) {
        if (name_in(node, blocks)) sink.block();
        if (std::string_view(reinterpret_cast<const char*>(node->name)) == "pre" && in_pre > 0) --in_pre;
      }
      if (node->next) {
        node = node->next;
        break;
      }
      node = node->parent;
      if (node && node->type != XML_ELEMENT_NODE) node = nullptr;
    }
  }
  return sink.finish();
}

}  // namespace velk::core::mail
