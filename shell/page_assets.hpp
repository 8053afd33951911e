// The page's files, built by Vite and compiled into the executable, each compressed with Brotli.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace velk::shell {

struct PageAsset {
  std::string_view path;                 // "/index.html", "/assets/index-1a2b.js"
  std::span<const unsigned char> bytes;  // as stored: Brotli-compressed when `compressed`
  bool compressed = false;
  std::size_t served_size = 0;  // the size of the file as served
  // For a script, its source for the content security policy ("'sha256-…'"), worked out when the page
  // was embedded so that a start does not decompress every script to hash it; empty for other files.
  std::string_view script_hash = {};
};

std::span<const PageAsset> page_assets();

// The file served for a path, or nothing when the page has no such file.
const PageAsset* find_page_asset(std::string_view path);

// The file's bytes as served (decompressed when stored compressed); empty when the stored bytes
// do not decompress to the recorded size, which a correct build never makes.
std::string page_file_bytes(const PageAsset& asset);

// The content type a page file is served with.
std::string_view page_content_type(std::string_view path);

}  // namespace velk::shell
