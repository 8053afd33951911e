// Whether this process maps a file, as the kernel lists its mappings (tests only).
#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/namespaces.hpp"

namespace velk::core::testing {

// How many regions of the file this process maps.
inline std::size_t mappings_of(const std::filesystem::path& file) {
  std::ifstream maps("/proc/self/maps");
  const std::string name = std::filesystem::absolute(file).string();
  std::size_t regions = 0;
  for (std::string line; std::getline(maps, line);) {
    if (line.ends_with(" " + name)) ++regions;
  }
  return regions;
}

inline bool process_maps(const std::filesystem::path& file) { return mappings_of(file) > 0; }

}  // namespace velk::core::testing
