// WebPageExport: the web page an export step writes from a report.
#pragma once

#include <string>

namespace velk::core {

struct WebPageExport {
  std::string report;  // a saved report's name
  std::string path;    // the file the page is written to
  bool operator==(const WebPageExport&) const = default;
};

}  // namespace velk::core
