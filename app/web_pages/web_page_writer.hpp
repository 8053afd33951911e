// The HTML of a report's web page: the default page with its inline style sheet, the report body
// and the pieces a template places.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/web_pages/web_page_records.hpp"
#include "app/web_pages/web_page_refusal.hpp"
#include "core/expected.hpp"

namespace velk::app {

// The kinds of link the person added on this computer; they decide which cell links become anchors.
using AddedLinkKinds = std::vector<std::string>;

// The five characters & < > " ' replaced by their entities; nothing else changes.
std::string escape_html(std::string_view text);
// CR LF and lone CR become LF, the text is escaped and each LF is written "<br>" and a line feed.
std::string html_lines(std::string_view text);
// " class=\"num shade-… group-start\"" with the names that apply, or the empty text.
std::string class_attribute(bool numeric, const std::optional<core::report::Shade>& shade, bool starts_group);
std::string_view shade_class(core::report::Shade shade);
// The link trimmed, when the link policy lets it stand as an address (the program's own, an
// openable kind or a file); nothing otherwise.
std::optional<std::string> admitted_link(const std::optional<std::string>& link, const AddedLinkKinds& added);

std::string cell_content(const Cell& cell, const AddedLinkKinds& added);
std::string body_cell(const Cell& cell, bool numeric, const AddedLinkKinds& added);
std::string grid_head_cell(const GridHead& head, std::string_view scope);
void write_part(const Part& part, const AddedLinkKinds& added, std::string& out);

// The report body: the div with the style sheet, the title and every part; no line feed after it.
std::string report_html_wrapper(const WebPage& page, const AddedLinkKinds& added);
// A whole page of its own around the report body.
std::string write_default_page(const WebPage& page, const AddedLinkKinds& added);

// The default page without a template; with one, the rendered template alone, or its problem.
velk::Expected<std::string, TemplateProblem> render_web_page(const WebPage& page,
                                                             const std::optional<std::string>& template_text,
                                                             const AddedLinkKinds& added);

}  // namespace velk::app
