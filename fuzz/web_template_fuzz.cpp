// Fuzz target for a person's web page template: its first line names the report's fields (split at
// tabs), the rest is the template. Any text either parses into nodes that render within bounds, with
// no record's address standing where it would load code, or is refused with a line inside the text.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/web_pages/web_page_records.hpp"
#include "app/web_pages/web_template.hpp"

namespace {

std::vector<std::string> field_names(std::string_view line) {
  std::vector<std::string> names;
  while (names.size() < 16) {
    const std::size_t tab = line.find('\t');
    names.emplace_back(line.substr(0, tab));
    if (tab == std::string_view::npos) break;
    line.remove_prefix(tab + 1);
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t newline = input.find('\n');
  if (newline == std::string_view::npos) return 0;
  const std::string_view text = input.substr(newline + 1);
  velk::app::WebPage page;
  page.title = "Ti<t>le";
  page.date = "2027-01-02";
  page.count = 2;
  page.fields = field_names(input.substr(0, newline));
  for (int r = 0; r < 2; ++r) {
    std::vector<velk::app::Cell> row(page.fields.size());
    for (velk::app::Cell& cell : row) {
      cell.text = "velk<cell>&\"";
      cell.link = "javascript:velk()";
    }
    page.records.push_back(std::move(row));
  }
  auto nodes = velk::app::parse_template(text, page.fields);
  if (!nodes) {
    const auto lines = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    if (nodes.error().line < 1 || nodes.error().line > lines) std::abort();
    return 0;
  }
  const std::string out = velk::app::render_template(*nodes, page, nullptr, {});
  // A record's text is always escaped and its unsafe address never written.
  for (const std::string_view unsafe : {std::string_view("velk<cell>"), std::string_view("javascript:velk()")}) {
    if (text.find(unsafe) == std::string_view::npos && out.find(unsafe) != std::string::npos) std::abort();
  }
  return 0;
}
