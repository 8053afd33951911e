// The page's files, built by Vite and compiled into the executable.
#pragma once

#include <span>
#include <string_view>

namespace velk::shell {

struct PageAsset {
  std::string_view path;  // "/index.html", "/assets/index-1a2b.js"
  std::span<const unsigned char> bytes;
};

std::span<const PageAsset> page_assets();

// The file served for a path, or nothing when the page has no such file.
const PageAsset* find_page_asset(std::string_view path);

// The content type a page file is served with.
std::string_view page_content_type(std::string_view path);

}  // namespace velk::shell
