// Notice: its writer and readers on the text and buffered-content roads.
#include "core/protocol/notice.hpp"

namespace velk::core::protocol {

void write_notice(const Notice& n, std::string& out) {
  json::CompactWriter w(out);
  json::write(w, n);
}

bool notice_from_json(json::TextReader& rd, Notice& out) { return json::read(rd, out); }

json::Result<Notice> notice_from_buffered(const json::Content& value) { return json::from_content<Notice>(value); }

json::Result<std::vector<Notice>> notice_list_from_buffered(const json::Content& value) {
  return json::from_content<std::vector<Notice>>(value);
}

json::Result<std::size_t> notice_kind_from_name(std::string_view name) {
  const auto& names = json::desc_of<Notice>.names;
  json::NameSet set{"Notice", names};
  std::size_t i = set.find(name);
  if (i == json::no_name) return std::unexpected(json::Error{json::unknown_variant(name, names)});
  return i;
}

}  // namespace velk::core::protocol
