// The fields and relationships a report design reads, as the usage and rename rules ask them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/report/report.hpp"

namespace velk::core::report {

// The names a wording puts in braces: a "{" up to the next "}" holding one or more ASCII
// letters, digits or "_", each once in order of first use. A "{" with no "}" after it ends the scan.
std::vector<std::string> text_field_names(std::string_view text);

// The idents of the report's own table that its layout reads, duplicates kept.
std::vector<std::string> layout_read_fields(const Layout& layout);

// The idents of the report's sort keys, then of its questions, duplicates kept.
std::vector<std::string> sort_and_question_fields(const Report& report);

// The idents of the report's own table that it reads, duplicates kept, layout first, then the
// sort keys and the questions. Columns and form fields through a relationship are not listed.
std::vector<std::string> report_read_fields(const Report& report);

// The relationships a list report's columns read through, each once in order of first use.
std::vector<std::string> report_relationships(const Report& report);

}  // namespace velk::core::report
