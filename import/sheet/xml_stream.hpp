// Reading a large XML part forward without holding its tree: each element of interest is handed
// over as a small tree of its own, freed as the reading moves on.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "import/sheet/zip_archive.hpp"
#include "import/words/import_error.hpp"

struct _xmlNode;
struct _xmlTextReader;

namespace velk::import {

// An element of a part being read, valid only during the call it is handed to. Names are local
// names, without their prefix.
class XmlElement {
 public:
  XmlElement() = default;
  explicit XmlElement(const _xmlNode* node) : node_(node) {}
  explicit operator bool() const { return node_ != nullptr; }

  std::string_view name() const;
  // The value of the attribute, or none when the element has no such attribute.
  std::optional<std::string_view> attribute(std::string_view name) const;
  // The first text of the element's own, as a tree reader without whitespace-only text gives it.
  std::string_view text() const;
  // Every text of the element's own, white space included, joined: the content of an element
  // whose text is a value as written.
  std::string all_text() const;
  XmlElement first_child() const;  // elements only
  XmlElement next_sibling() const;
  XmlElement child(std::string_view name) const;

 private:
  const _xmlNode* node_ = nullptr;
};

// A number, an index or a flag as XML Schema reads it: white space around it is no part of it.
std::string_view schema_token(std::string_view text);

// libxml2's forward reader over a part's bytes: it reads no DTD and nothing from the network and
// expands no entity. The words of the first error it meets go into `error`, which must outlive it.
// `options` are libxml2's parser options added to those.
struct XmlReaderFree {
  void operator()(_xmlTextReader* reader) const;
};
using XmlReader = std::unique_ptr<_xmlTextReader, XmlReaderFree>;
XmlReader open_xml_reader(std::string_view bytes, int options, std::string& error);
// The same over bytes pulled a piece at a time (see XmlPull below), `pull` outliving the reader.
using XmlPull = std::function<int(char* into, int size)>;
XmlReader open_xml_reader(const XmlPull& pull, int options, std::string& error);
// A zip member's bytes pulled for the reader; the member outlives the pull.
XmlPull pull_of(ZipMemberReader& member);

// Calls `each` for every element named `name` that is a child of the first element named
// `within` inside the document element, or of the document element itself when `within` is
// empty; `each` returns false to stop. Neither a DTD nor the network is read, entities are not
// expanded, and a part that is not well-formed is a broken workbook.
ImportResult<void> each_element(std::string_view bytes, const std::string& part, std::string_view within,
                                std::string_view name, const std::function<bool(XmlElement)>& each);
// The same over bytes pulled a piece at a time, so the part is never held whole: `pull` fills up
// to the given count and says how many, 0 at the end, or -1 when the bytes cannot be had (the
// caller then holds the reason).
ImportResult<void> each_element(const XmlPull& pull, const std::string& part, std::string_view within,
                                std::string_view name, const std::function<bool(XmlElement)>& each);

}  // namespace velk::import
