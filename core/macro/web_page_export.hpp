// WebPageExport: the web page an export step writes from a report.
#pragma once

#include <string>

#include "core/json/json.hpp"
#include "core/json/strict_names.hpp"

namespace velk::core::macro {

struct WebPageExport {
  std::string report;  // a saved report's name
  std::string path;    // the file the page is written to
  bool operator==(const WebPageExport&) const = default;
};

constexpr auto describe(json::For<WebPageExport>) {
  namespace j = json;
  return j::record("WebPageExport", j::member("report", &WebPageExport::report),
                   j::member("path", &WebPageExport::path));
}

}  // namespace velk::core::macro
