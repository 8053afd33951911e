// Whether this process maps a file, as the kernel lists its mappings (tests only).
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "core/namespaces.hpp"

namespace velk::core::testing {

inline bool process_maps(const std::filesystem::path& file) {
  std::ifstream maps("/proc/self/maps");
  const std::string name = std::filesystem::absolute(file).string();
  for (std::string line; std::getline(maps, line);) {
    if (line.ends_with(" " + name)) return true;
  }
  return false;
}

}  // namespace velk::core::testing
