// What the Office Open XML workbooks share, whether their parts are XML (xlsx) or binary records
// (xlsb): XML parts read without DTDs, the package relationships, and the number formats that make a
// number a date or a duration.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>

#include <pugixml.hpp>

#include "import/sheet/sheet_cells.hpp"
#include "import/sheet/zip_archive.hpp"
#include "import/words/import_error.hpp"

namespace velk::import::ooxml {

// The local name of an element or attribute, without its prefix.
std::string_view local(std::string_view name);
pugi::xml_node child(pugi::xml_node node, std::string_view name);
pugi::xml_attribute attribute(pugi::xml_node node, std::string_view name);

// pugixml neither reads DTDs nor expands entities of its own, so a part cannot pull anything in.
ImportResult<pugi::xml_document> parse(const ZipArchive& zip, const std::string& part);

// "xl/workbook.xml" with "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml"; "/x" is from the root.
std::string resolve(const std::string& base, const std::string& target);

// A part's relationships by id: (type, resolved part). Empty when the part has none.
using Relationships = std::map<std::string, std::pair<std::string, std::string>>;
ImportResult<Relationships> relationships_of(const ZipArchive& zip, const std::string& part);

// The workbook part the package names as its main document, else `fallback`.
ImportResult<std::string> main_part(const ZipArchive& zip, const std::string& fallback);

// A string of an xlsx part with its escapes read: "_x" and four hex digits and "_" stand for that
// UTF-16 unit (so "_x000D_" is a carriage return and "_x005F_" the underscore that keeps a literal
// "_x0041_" from being read), a pair of them for a character past U+FFFF, and a unit of a pair
// alone for U+FFFD. Never longer than the text given.
std::string unescaped_text(std::string text);

// Whether a number format shows a date (or a time), whether it shows a duration, and whether it
// shows a day at all (a year, a month or a day of the month) rather than a time of day alone.
struct DateFormat {
  bool date = false;
  bool duration = false;
  bool day = false;
  bool operator==(const DateFormat&) const = default;
};
DateFormat builtin_format(int id);
DateFormat custom_format(std::string_view code);

// A number cell as its format shows it: a serial date-time (moved to the 1900 system) or a number.
// A serial from 0 up to 1 is a time of day, but in the 1904 system under a format that shows a day,
// where serial 0 is 1 January 1904.
RawCell number_cell(double number, DateFormat format, bool date_1904);

}  // namespace velk::import::ooxml
