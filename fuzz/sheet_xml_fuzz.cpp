// Fuzz target for the forward reading of a workbook's large XML parts: the bytes are a sheet part
// or a shared-strings part (the first byte picks), read an element at a time the way the xlsx
// reader reads rows, cells and string items. Every input is read or refused within the reader's
// limits, whatever its DTD, entities or nesting.
#include <cstdint>
#include <string>
#include <string_view>

#include "import/sheet/xml_stream.hpp"

using namespace velk::import;

namespace {

std::size_t text_of_item(XmlElement item) {
  std::size_t size = 0;
  for (XmlElement n = item.first_child(); n; n = n.next_sibling()) {
    if (n.name() == "t") size += n.text().size();
    if (n.name() == "r") size += n.child("t").text().size();
  }
  return size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool strings = data[0] % 2 == 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  std::size_t seen = 0;
  auto read = each_element(bytes, "part", strings ? "" : "sheetData", strings ? "si" : "row", [&](XmlElement e) {
    if (strings) {
      seen += text_of_item(e);
      return true;
    }
    seen += e.attribute("r").value_or("").size();
    for (XmlElement c = e.first_child(); c; c = c.next_sibling()) {
      if (c.name() != "c") continue;
      seen += c.attribute("t").value_or("").size() + c.attribute("s").value_or("").size();
      seen += c.child("v").text().size() + text_of_item(c.child("is"));
    }
    return true;
  });
  // What is read stays of the part's size: no chain of entities grew it.
  if (read && seen > 16 * bytes.size() + 1024) __builtin_trap();
  return 0;
}
