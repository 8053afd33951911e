// The HTML of a report's web page, written front to back into one buffer.
#include "app/web_pages/web_page_writer.hpp"

#include <fmt/format.h>

#include <variant>

#include "app/links/link_policy.hpp"
#include "app/text_trim.hpp"
#include "app/web_pages/web_template.hpp"

namespace velk::app {
namespace {

constexpr std::string_view style_sheet =
    "<style>"
    ".velk-report{font-family:system-ui,-apple-system,'Segoe UI',Roboto,'Noto Sans',sans-serif;color:#0f172a;"
    "line-height:1.4}"
    ".velk-report h1{font-size:1.5rem;margin:0 0 .25rem}"
    ".velk-report h2{font-size:1.15rem;margin:1rem 0 .25rem}"
    ".velk-report p{margin:.25rem 0}"
    ".velk-report table{border-collapse:collapse;margin:.5rem 0;min-width:50%}"
    ".velk-report th,.velk-report td{border-bottom:1px solid #cbd5e1;padding:.25rem .5rem;text-align:left;"
    "vertical-align:top}"
    ".velk-report thead th{border-bottom:2px solid #475569}"
    ".velk-report .num{text-align:right;font-variant-numeric:tabular-nums}"
    ".velk-report tr.group th{background:#f1f5f9;padding-top:.5rem}"
    ".velk-report tr.total td{font-weight:600;border-top:1px solid #475569}"
    ".velk-report table.grid th[colspan]{text-align:center}"
    ".velk-report table.grid tbody th{font-weight:500}"
    ".velk-report table.grid tr.total th{font-weight:600;border-top:1px solid #475569}"
    ".velk-report section{border:1px solid #cbd5e1;border-radius:4px;padding:.5rem .75rem;margin:.5rem 0;"
    "break-inside:avoid}"
    ".velk-report section.letter,.velk-report section.certificate{padding:1rem 1.25rem}"
    ".velk-report dl{display:grid;grid-template-columns:max-content 1fr;gap:.25rem .75rem;margin:.25rem 0}"
    ".velk-report dt{color:#475569}"
    ".velk-report dd{margin:0}"
    ".velk-report .shade-yellow{background:#fef9c3}"
    ".velk-report .shade-green{background:#dcfce7}"
    ".velk-report .shade-blue{background:#dbeafe}"
    ".velk-report .shade-grey{background:#e2e8f0}"
    ".velk-report [class*=shade-]{-webkit-print-color-adjust:exact;print-color-adjust:exact}"
    ".velk-report table.grid .group-start{border-left:1px solid #94a3b8}"
    "</style>";

std::string_view block_class(BlockKind kind) {
  switch (kind) {
    case BlockKind::label: return "label";
    case BlockKind::letter: return "letter";
    case BlockKind::certificate: return "certificate";
  }
  return "label";
}

// A span of 0 takes one column, like a span of 1.
std::size_t columns_of(std::uint16_t span) { return span == 0 ? 1 : span; }

bool numeric_at(const std::vector<Numeric>& numeric, std::size_t position) {
  return position < numeric.size() && numeric[position].on;
}

void write_table(const part::Table& table, const AddedLinkKinds& added, std::string& out) {
  out += "<table>\n<thead><tr>";
  std::size_t position = 0;
  for (const Cell& cell : table.head) {
    out += "<th scope=\"col\"";
    if (numeric_at(table.numeric, position)) out += " class=\"num\"";
    if (cell.span >= 2) out += fmt::format(" colspan=\"{}\"", cell.span);
    out += '>';
    out += cell_content(cell, added);
    out += "</th>";
    position += columns_of(cell.span);
  }
  out += "</tr></thead>\n<tbody>\n";
  const std::size_t column_count = position == 0 ? 1 : position;
  for (const TableRow& row : table.rows) {
    if (row.kind == RowKind::group) {
      out += fmt::format("<tr class=\"group\"><th colspan=\"{}\" scope=\"rowgroup\">", column_count);
      for (std::size_t i = 0; i < row.cells.size(); ++i) {
        if (i > 0) out += ' ';
        out += cell_content(row.cells[i], added);
      }
      out += "</th></tr>\n";
      continue;
    }
    out += row.kind == RowKind::total ? "<tr class=\"total\">" : "<tr>";
    std::size_t at = 0;
    for (const Cell& cell : row.cells) {
      out += body_cell(cell, numeric_at(table.numeric, at), added);
      at += columns_of(cell.span);
    }
    out += "</tr>\n";
  }
  out += "</tbody>\n</table>\n";
}

void write_grid(const part::Grid& grid, const AddedLinkKinds& added, std::string& out) {
  out += "<table class=\"grid\">\n<thead>\n";
  for (const std::vector<GridHead>& row : grid.head) {
    out += "<tr>";
    for (const GridHead& head : row) out += grid_head_cell(head, "col");
    out += "</tr>\n";
  }
  out += "</thead>\n<tbody>\n";
  for (const GridRow& row : grid.rows) {
    std::string classes;
    if (row.kind == RowKind::total) classes = "total";
    if (row.shade) {
      if (!classes.empty()) classes += ' ';
      classes += shade_class(*row.shade);
    }
    out += classes.empty() ? std::string("<tr>") : fmt::format("<tr class=\"{}\">", classes);
    for (const GridHead& head : row.heads) out += grid_head_cell(head, "row");
    for (const Cell& cell : row.cells) out += body_cell(cell, true, added);
    out += "</tr>\n";
  }
  out += "</tbody>\n</table>\n";
}

}  // namespace

std::string escape_html(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string html_lines(std::string_view text) {
  std::string lines;
  lines.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      lines += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      lines += text[i];
    }
  }
  std::string out;
  for (char c : escape_html(lines)) {
    if (c == '\n')
      out += "<br>\n";
    else
      out += c;
  }
  return out;
}

std::string_view shade_class(core::report::Shade shade) {
  switch (shade) {
    case core::report::Shade::yellow: return "shade-yellow";
    case core::report::Shade::green: return "shade-green";
    case core::report::Shade::blue: return "shade-blue";
    case core::report::Shade::grey: return "shade-grey";
  }
  return "shade-grey";
}

std::string class_attribute(bool numeric, const std::optional<core::report::Shade>& shade, bool starts_group) {
  std::string names;
  auto add = [&names](std::string_view name) {
    if (!names.empty()) names += ' ';
    names += name;
  };
  if (numeric) add("num");
  if (shade) add(shade_class(*shade));
  if (starts_group) add("group-start");
  return names.empty() ? std::string() : fmt::format(" class=\"{}\"", names);
}

std::optional<std::string> admitted_link(const std::optional<std::string>& link, const AddedLinkKinds& added) {
  if (!link) return std::nullopt;
  std::string trimmed(trim_white_space(*link));
  if (trimmed.empty()) return std::nullopt;
  LinkVerdict verdict = classify_link(trimmed, added);
  if (std::holds_alternative<link_verdict::Itself>(verdict) || std::holds_alternative<link_verdict::Open>(verdict) ||
      std::holds_alternative<link_verdict::File>(verdict))
    return trimmed;
  return std::nullopt;
}

std::string cell_content(const Cell& cell, const AddedLinkKinds& added) {
  std::string out;
  if (!cell.lines.empty()) {
    for (const CellLine& line : cell.lines) {
      out += line.shade ? fmt::format("<div class=\"{}\">", shade_class(*line.shade)) : std::string("<div>");
      out += html_lines(line.text);
      out += "</div>";
    }
    return out;
  }
  if (auto link = admitted_link(cell.link, added)) {
    return fmt::format("<a href=\"{}\">{}</a>", escape_html(*link), html_lines(cell.text));
  }
  return html_lines(cell.text);
}

std::string body_cell(const Cell& cell, bool numeric, const AddedLinkKinds& added) {
  std::string out = "<td" + class_attribute(numeric, cell.shade, cell.starts_group);
  if (cell.span >= 2) out += fmt::format(" colspan=\"{}\"", cell.span);
  out += '>';
  out += cell_content(cell, added);
  out += "</td>";
  return out;
}

std::string grid_head_cell(const GridHead& head, std::string_view scope) {
  if (head.text.empty()) {
    return head.across >= 2 ? fmt::format("<td colspan=\"{}\"></td>", head.across) : std::string("<td></td>");
  }
  std::string out = fmt::format("<th scope=\"{}\"", head.names_row ? std::string_view("row") : scope);
  out += class_attribute(head.numeric, head.shade, head.starts_group);
  if (head.across >= 2) out += fmt::format(" colspan=\"{}\"", head.across);
  if (head.down >= 2) out += fmt::format(" rowspan=\"{}\"", head.down);
  out += '>';
  out += html_lines(head.text);
  out += "</th>";
  return out;
}

void write_part(const Part& part, const AddedLinkKinds& added, std::string& out) {
  std::visit(
      [&](const auto& p) {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, part::Heading>) {
          out += "<h2>" + escape_html(p.text) + "</h2>\n";
        } else if constexpr (std::is_same_v<P, part::Paragraph>) {
          out += "<p>" + html_lines(p.text) + "</p>\n";
        } else if constexpr (std::is_same_v<P, part::Field>) {
          out += "<dl><dt>" + escape_html(p.name) + "</dt><dd>" + cell_content(p.value, added) + "</dd></dl>\n";
        } else if constexpr (std::is_same_v<P, part::Block>) {
          out += fmt::format("<section class=\"{}\">\n", block_class(p.kind));
          for (const Part& inner : p.parts) write_part(inner, added, out);
          out += "</section>\n";
        } else if constexpr (std::is_same_v<P, part::Table>) {
          write_table(p, added, out);
        } else {
          write_grid(p, added, out);
        }
      },
      static_cast<const Part::variant&>(part));
}

std::string report_html_wrapper(const WebPage& page, const AddedLinkKinds& added) {
  std::string out = "<div class=\"velk-report\">";
  out += style_sheet;
  out += "<h1>" + escape_html(page.title) + "</h1>\n";
  for (const Part& part : page.parts) write_part(part, added, out);
  out += "</div>";
  return out;
}

std::string write_default_page(const WebPage& page, const AddedLinkKinds& added) {
  std::string_view lang = trim_white_space(page.lang);
  std::string out = "<!DOCTYPE html>\n";
  out += "<html lang=\"" + (lang.empty() ? std::string("en") : escape_html(lang)) + "\">\n";
  out += "<head>\n<meta charset=\"utf-8\">\n";
  out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  out += "<meta name=\"generator\" content=\"Velkora\">\n";
  out += "<title>" + escape_html(page.title) + "</title>\n";
  out += "</head>\n<body>\n";
  out += report_html_wrapper(page, added);
  out += '\n';
  out += fmt::format("<p style=\"color:#475569;font:0.85rem system-ui,sans-serif\">{} \u00b7 {}</p>\n",
                     escape_html(page.date), page.count);
  out += "</body>\n</html>\n";
  return out;
}

velk::Expected<std::string, TemplateProblem> render_web_page(const WebPage& page,
                                                             const std::optional<std::string>& template_text,
                                                             const AddedLinkKinds& added) {
  if (!template_text) return write_default_page(page, added);
  auto nodes = parse_template(*template_text, page.fields);
  if (!nodes) return std::unexpected(nodes.error());
  return render_template(*nodes, page, nullptr, added);
}

}  // namespace velk::app
