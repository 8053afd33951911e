// The suggested table name of a source file.
#include "import/source/suggested_name.hpp"

#include "core/value/text/utf8.hpp"

namespace velk::import {

std::string suggested_table_name(const std::filesystem::path& path) {
  const std::string stem = core::value::lossy_utf8(path.stem().native());
  if (core::value::trim_white_space(stem).empty()) return "Imported";
  return stem;
}

}  // namespace velk::import
