// The forward XML reading of large workbook parts, over libxml2's text reader.
#include "import/sheet/xml_stream.hpp"

#include <libxml/xmlreader.h>

#include <algorithm>
#include <memory>

#include "import/sheet/ooxml_parts.hpp"
#include "import/sheet/workbook_reader.hpp"

namespace velk::import {
namespace {

std::string_view text_of(const xmlChar* text) {
  return text == nullptr ? std::string_view() : std::string_view(reinterpret_cast<const char*>(text));
}

bool only_white_space(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

// The first error the parser met, kept for the person's message instead of printed.
void keep_error(void* first, xmlErrorPtr error) {
  auto* text = static_cast<std::string*>(first);
  if (error == nullptr || error->level < XML_ERR_ERROR || !text->empty()) return;
  std::string_view message = error->message != nullptr ? error->message : "unreadable";
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.remove_suffix(1);
  *text = std::string(message);
}

}  // namespace

void XmlReaderFree::operator()(_xmlTextReader* reader) const { xmlFreeTextReader(reader); }

XmlReader open_xml_reader(std::string_view bytes, int options, std::string& error) {
  XmlReader reader(
      xmlReaderForMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr, XML_PARSE_NONET | options));
  if (reader) xmlTextReaderSetStructuredErrorHandler(reader.get(), keep_error, &error);
  return reader;
}

namespace {

int pull_bytes(void* context, char* into, int size) { return (*static_cast<const XmlPull*>(context))(into, size); }

}  // namespace

XmlReader open_xml_reader(const XmlPull& pull, int options, std::string& error) {
  XmlReader reader(
      xmlReaderForIO(pull_bytes, nullptr, const_cast<XmlPull*>(&pull), nullptr, nullptr, XML_PARSE_NONET | options));
  if (reader) xmlTextReaderSetStructuredErrorHandler(reader.get(), keep_error, &error);
  return reader;
}

XmlPull pull_of(ZipMemberReader& member) {
  return [&member](char* into, int size) {
    return static_cast<int>(member.read(into, static_cast<std::size_t>(std::max(size, 0))));
  };
}

std::string_view XmlElement::name() const {
  return node_ == nullptr ? std::string_view() : ooxml::local(text_of(node_->name));
}

std::optional<std::string_view> XmlElement::attribute(std::string_view name) const {
  if (node_ == nullptr) return std::nullopt;
  for (const xmlAttr* a = node_->properties; a != nullptr; a = a->next) {
    if (ooxml::local(text_of(a->name)) != name) continue;
    const xmlNode* value = a->children;
    if (value == nullptr) return std::string_view();
    // A value holding only text is one text node; anything else reads as empty.
    if (value->type != XML_TEXT_NODE || value->next != nullptr) return std::string_view();
    return text_of(value->content);
  }
  return std::nullopt;
}

std::string_view XmlElement::text() const {
  if (node_ == nullptr) return {};
  for (const xmlNode* c = node_->children; c != nullptr; c = c->next) {
    if (c->type != XML_TEXT_NODE && c->type != XML_CDATA_SECTION_NODE) continue;
    const std::string_view text = text_of(c->content);
    if (c->type == XML_TEXT_NODE && only_white_space(text)) continue;
    return text;
  }
  return {};
}

std::string XmlElement::all_text() const {
  std::string out;
  if (node_ == nullptr) return out;
  for (const xmlNode* c = node_->children; c != nullptr; c = c->next)
    if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) out += text_of(c->content);
  return out;
}

std::string_view schema_token(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

XmlElement XmlElement::first_child() const {
  if (node_ == nullptr) return {};
  for (const xmlNode* c = node_->children; c != nullptr; c = c->next)
    if (c->type == XML_ELEMENT_NODE) return XmlElement(c);
  return {};
}

XmlElement XmlElement::next_sibling() const {
  if (node_ == nullptr) return {};
  for (const xmlNode* c = node_->next; c != nullptr; c = c->next)
    if (c->type == XML_ELEMENT_NODE) return XmlElement(c);
  return {};
}

XmlElement XmlElement::child(std::string_view name) const {
  for (XmlElement c = first_child(); c; c = c.next_sibling())
    if (c.name() == name) return c;
  return {};
}

namespace {

ImportResult<void> each_element_of(XmlReader reader, const std::string& error, const std::string& part,
                                   std::string_view within, std::string_view name,
                                   const std::function<bool(XmlElement)>& each) {
  const auto broken = [&](std::string_view why) {
    return damaged_part(part, "it is not well-formed XML", "libxml2: " + std::string(why));
  };
  if (!reader) return std::unexpected(broken("it cannot be read"));
  const int depth = within.empty() ? 1 : 2;
  bool inside = within.empty();
  bool passed = false;  // only the first `within` is read
  int step = xmlTextReaderRead(reader.get());
  while (step == 1) {
    const int type = xmlTextReaderNodeType(reader.get());
    const int at = xmlTextReaderDepth(reader.get());
    if (type == XML_READER_TYPE_ELEMENT) {
      const std::string_view local = ooxml::local(text_of(xmlTextReaderConstName(reader.get())));
      if (inside && at == depth && local == name) {
        const xmlNode* node = xmlTextReaderExpand(reader.get());
        if (node == nullptr) break;
        if (!each(XmlElement(node))) return {};
        step = xmlTextReaderNext(reader.get());
        continue;
      }
      if (!within.empty() && at == 1) {
        if (!passed && local == within && xmlTextReaderIsEmptyElement(reader.get()) == 0) {
          inside = true;
        } else if (!passed && local == within) {
          passed = true;
        } else if (!inside) {
          // Another part of the document element (columns, merged cells and the like): not needed.
          step = xmlTextReaderNext(reader.get());
          continue;
        }
      }
    } else if (type == XML_READER_TYPE_END_ELEMENT && inside && !within.empty() && at == 1) {
      inside = false;
      passed = true;
    }
    step = xmlTextReaderRead(reader.get());
  }
  // Only a fatal error stops the reading; a prefix without its namespace, say, does not.
  if (step != 0) return std::unexpected(broken(error.empty() ? "it cannot be read" : error));
  return {};
}

}  // namespace

ImportResult<void> each_element(std::string_view bytes, const std::string& part, std::string_view within,
                                std::string_view name, const std::function<bool(XmlElement)>& each) {
  if (bytes.size() > most_part_bytes)
    return std::unexpected(broken_workbook("the part " + part + " is larger than Velkora reads"));
  std::string error;
  XmlReader reader = open_xml_reader(bytes, XML_PARSE_NOCDATA, error);
  return each_element_of(std::move(reader), error, part, within, name, each);
}

ImportResult<void> each_element(const XmlPull& pull, const std::string& part, std::string_view within,
                                std::string_view name, const std::function<bool(XmlElement)>& each) {
  std::string error;
  XmlReader reader = open_xml_reader(pull, XML_PARSE_NOCDATA, error);
  return each_element_of(std::move(reader), error, part, within, name, each);
}

}  // namespace velk::import
