// The built page travels inside the executable.
#include "shell/page_assets.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace velk::shell {
namespace page_assets_test {

TEST(PageAssets, HoldsTheBuiltPage) {
  const PageAsset* index = find_page_asset("/");
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index->path, "/index.html");
  EXPECT_NE(page_file_bytes(*index).find("<div id=\"app\">"), std::string::npos);
  // Stored compressed, served whole.
  EXPECT_TRUE(index->compressed);
  EXPECT_EQ(page_file_bytes(*index).size(), index->served_size);
  EXPECT_LT(index->bytes.size(), index->served_size);
  EXPECT_EQ(find_page_asset("/no/such/file.js"), nullptr);

  bool has_script = false;
  for (const PageAsset& asset : page_assets()) has_script |= asset.path.ends_with(".js");
  EXPECT_TRUE(has_script);
}

TEST(PageAssets, NamesContentTypes) {
  EXPECT_EQ(page_content_type("/index.html"), "text/html; charset=utf-8");
  EXPECT_EQ(page_content_type("/assets/a.js"), "text/javascript; charset=utf-8");
  EXPECT_EQ(page_content_type("/assets/a.css"), "text/css; charset=utf-8");
  EXPECT_EQ(page_content_type("/blob"), "application/octet-stream");
}

}  // namespace page_assets_test
}  // namespace velk::shell
