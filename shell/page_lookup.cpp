// Finding the page's embedded files by path and naming their content types.
#include "shell/page_assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace velk::shell {

const PageAsset* find_page_asset(std::string_view path) {
  if (path.empty() || path == "/") path = "/index.html";
  for (const PageAsset& asset : page_assets()) {
    if (asset.path == path) return &asset;
  }
  return nullptr;
}

std::string page_file_bytes(const PageAsset& asset) {
  if (!asset.compressed) return {reinterpret_cast<const char*>(asset.bytes.data()), asset.bytes.size()};
  std::string out(asset.served_size, '\0');
  std::size_t size = out.size();
  const BrotliDecoderResult r = BrotliDecoderDecompress(asset.bytes.size(), asset.bytes.data(), &size,
                                                        reinterpret_cast<std::uint8_t*>(out.data()));
  if (r != BROTLI_DECODER_RESULT_SUCCESS || size != asset.served_size) return {};
  return out;
}

std::string_view page_content_type(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> types{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".txt", "text/plain; charset=utf-8"},
  }};
  for (const auto& [extension, type] : types) {
    if (path.ends_with(extension)) return type;
  }
  return "application/octet-stream";
}

}  // namespace velk::shell
