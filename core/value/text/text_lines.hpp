// The lines of a several-values text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/namespaces.hpp"

namespace velk::core::value {

// Split at each line feed; an empty text is one empty line, and a text ending in a line feed ends
// with an empty line, so every line the person typed is seen, the empty ones too.
inline std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t nl = text.find('\n', start);
    lines.emplace_back(text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return lines;
}

}  // namespace velk::core::value
