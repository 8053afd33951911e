// Reading offsite.json: what is taken, what is refused, and a file others could read.
#include "cloud/offsite_settings.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "core/db/temp_folder_testing.hpp"

namespace velk::cloud {
namespace offsite_settings_test {

constexpr const char* minimal =
    R"({"s3":{"bucket":"b","region":"eu-west-1"},"access_key_id":"K","secret_access_key":"S "})";

TEST(OffsiteSettings, TakesValuesAsWrittenWithTheirDefaults) {
  const RemoteSettings s = parse_remote_settings(minimal).value();
  EXPECT_EQ(s.s3, (S3Config{"b", "eu-west-1", "", false, false}));
  EXPECT_EQ(s.secret_access_key, "S ");
  EXPECT_EQ(s.session_token, std::nullopt);
  EXPECT_EQ(s.prefix, "");
  const RemoteSettings full =
      parse_remote_settings(
          R"({"s3":{"bucket":"b","region":"r","endpoint":"h:9000","path_style":true,"insecure_http":true,"x":1},)"
          R"("access_key_id":"K","secret_access_key":"S","session_token":"","prefix":"shop/","other":[]}  )")
          .value();
  EXPECT_EQ(full.session_token, "");
  EXPECT_EQ(full.prefix, "shop/");
  EXPECT_TRUE(full.s3.path_style);
}

TEST(OffsiteSettings, RefusesBrokenFiles) {
  struct Case {
    const char* text;
    const char* says;
  };
  for (const Case& c :
       {Case{"\xEF\xBB\xBF{}", ""}, Case{R"({"s3":{"bucket":"b","region":"r"}})", "access_key_id"},
        Case{R"({"s3":{"bucket":"b","region":"r","path_style":"true"},"access_key_id":"K","secret_access_key":"S"})",
             ""},
        Case{R"({"s3":{"bucket":"b","region":"r"},"access_key_id":"K","secret_access_key":"S"} {})", ""},
        Case{R"({"s3":{"bucket":"b","region":"r"},"access_key_id":null,"secret_access_key":"S"})", ""}, Case{"", ""}}) {
    auto parsed = parse_remote_settings(c.text);
    ASSERT_FALSE(parsed) << c.text;
    EXPECT_NE(parsed.error().find(c.says), std::string::npos) << parsed.error();
  }
}

TEST(OffsiteSettings, AMissingFileIsNoStoreAndOneOthersCanReadIsRefused) {
  core::testing::TestFolder folder;
  const auto db = folder / "shop.vlk";
  EXPECT_EQ(offsite_settings_path(db), folder / "shop.vlk.host" / "offsite.json");
  EXPECT_EQ(read_remote_settings(offsite_settings_path(db)).value(), std::nullopt);
  std::filesystem::create_directories(folder / "shop.vlk.host");
  const auto file = offsite_settings_path(db);
  std::ofstream(file) << minimal;
  ::chmod(file.c_str(), 0644);
  auto refused = read_remote_settings(file);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("chmod 600"), std::string::npos);
  EXPECT_EQ(refused.error().find("S "), std::string::npos);
  ::chmod(file.c_str(), 0600);
  EXPECT_EQ(read_remote_settings(file).value()->access_key_id, "K");
}

}  // namespace offsite_settings_test
}  // namespace velk::cloud
