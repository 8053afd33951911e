// The S3 store against the S3-compatible server from npm, which checks every signature.
#include "cloud/s3_store.hpp"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <fstream>

#include "cloud/s3_server_testing.hpp"

namespace velk::cloud {
namespace s3_store_test {

using core::testing::TestFolder;

std::string read_all(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_bytes(const std::filesystem::path& file, std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
  std::ofstream(file, std::ios::binary) << bytes;
}

StoreClock instant() {
  return StoreClock{{}, [](std::chrono::milliseconds) {}, {}};
}

class StrictServer : public ::testing::Test {
 protected:
  static inline std::unique_ptr<testing::S3TestServer> server;
  static void SetUpTestSuite() { server = std::make_unique<testing::S3TestServer>(false); }
  static void TearDownTestSuite() { server.reset(); }
  void SetUp() override { ASSERT_TRUE(server->port()) << "the S3 test server did not start: run tools/setup"; }
  TestFolder folder;
};

TEST_F(StrictServer, AFileGoesUpInOneRequestAndComesBackWhole) {
  auto store = new_s3_store(server->settings(), instant());
  EXPECT_EQ(store->describe(), "the bucket 'backups' on 127.0.0.1:" + std::to_string(*server->port()));
  write_bytes(folder / "a.vlk", 100000);
  ASSERT_TRUE(store->upload("shop/a b+c.vlk", folder / "a.vlk", {"id-7", "office-pc"}).has_value());
  ASSERT_TRUE(store->download("shop/a b+c.vlk", folder / "back.vlk").has_value());
  EXPECT_EQ(read_all(folder / "back.vlk"), read_all(folder / "a.vlk"));
  EXPECT_FALSE(std::filesystem::exists(folder / "back.partial"));
  EXPECT_EQ(store->tags_of("shop/a b+c.vlk").value(), (core::backup::CopyTags{"id-7", "office-pc"}));
  ASSERT_TRUE(store->remove("shop/a b+c.vlk").has_value());
  EXPECT_TRUE(store->remove("shop/a b+c.vlk").has_value());  // gone counts as removed
}

TEST_F(StrictServer, ALargeFileGoesUpInParts) {
  StoreSizes sizes;
  sizes.single_put_limit = 1 << 20;
  sizes.part_size = 5 << 20;
  auto store = new_s3_store(server->settings(), instant(), sizes);
  write_bytes(folder / "big.vlk", (11 << 20) + 17);
  ASSERT_TRUE(store->upload("big.vlk", folder / "big.vlk", {std::nullopt, "office-pc"}).has_value());
  ASSERT_TRUE(store->download("big.vlk", folder / "back.vlk").has_value());
  EXPECT_EQ(read_all(folder / "back.vlk"), read_all(folder / "big.vlk"));
  // Tags travel with an upload in parts too, and a missing one stays missing.
  EXPECT_EQ(store->tags_of("big.vlk").value(), (core::backup::CopyTags{std::nullopt, "office-pc"}));
}

TEST_F(StrictServer, AWrongSecretIsRefusedOnceAndAMissingObjectLeavesNoFile) {
  auto wrong = new_s3_store(server->settings("not the secret"), instant());
  write_bytes(folder / "a.vlk", 10);
  auto refused = wrong->upload("a.vlk", folder / "a.vlk", {});
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("403 from uploading a.vlk: SignatureDoesNotMatch — ")) << refused.error();

  auto store = new_s3_store(server->settings(), instant());
  auto missing = store->download("nothing-here.vlk", folder / "x.vlk");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().starts_with("404 from downloading nothing-here.vlk: NoSuchKey")) << missing.error();
  EXPECT_FALSE(std::filesystem::exists(folder / "x.vlk"));
  EXPECT_FALSE(std::filesystem::exists(folder / "x.partial"));
}

class LooseServer : public StrictServer {
 protected:
  static void SetUpTestSuite() { server = std::make_unique<testing::S3TestServer>(true); }
};

TEST_F(LooseServer, ListingsGiveEveryKeyUnderThePrefixInOrder) {
  auto store = new_s3_store(server->settings(), instant());
  write_bytes(folder / "a.vlk", 3);
  for (const char* key : {"shop/Shop-20260101-000002.vlk", "shop/Shop-20260101-000001.vlk", "other/x.vlk"}) {
    ASSERT_TRUE(store->upload(key, folder / "a.vlk", {}).has_value());
  }
  auto listed = store->list("shop/");
  ASSERT_TRUE(listed) << listed.error();
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ((*listed)[0].key, "shop/Shop-20260101-000001.vlk");
  EXPECT_EQ((*listed)[0].size, 3u);
  EXPECT_EQ(store->list("").value().size(), 3u);
}

// A port nothing listens on: every attempt fails to connect and the store gives up after four.
TEST(S3Store, GivesUpAfterItsAttemptsWithGrowingPauses) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length), 0);
  ::close(s);
  RemoteSettings settings;
  settings.s3 = S3Config{"b", "us-east-1", "127.0.0.1:" + std::to_string(ntohs(address.sin_port)), true, true};
  std::vector<std::chrono::milliseconds> pauses;
  auto store = new_s3_store(settings, StoreClock{{}, [&](std::chrono::milliseconds d) { pauses.push_back(d); }, {}});
  auto listed = store->list("");
  ASSERT_FALSE(listed);
  EXPECT_TRUE(listed.error().starts_with("gave up listing the bucket after 4 attempts: listing the bucket: "))
      << listed.error();
  EXPECT_EQ(pauses, (std::vector<std::chrono::milliseconds>{std::chrono::seconds(1), std::chrono::seconds(2),
                                                            std::chrono::seconds(4)}));
}

}  // namespace s3_store_test
}  // namespace velk::cloud
