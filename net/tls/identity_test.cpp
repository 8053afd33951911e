// The host identity on disk: made once with private modes, read back, and the PEM reader's cases.
#include "net/tls/identity.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "core/db/temp_folder_testing.hpp"
#include "net/tls/pem.hpp"

namespace velk::net {
namespace identity_test {

unsigned mode_of(const std::filesystem::path& p) {
  struct stat st{};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 0777;
}

TEST(Identity, MadeOnceInAPrivateFolderAndKeptAcrossStarts) {
  core::testing::TestFolder folder;
  const auto db = folder / "Shop.vlk";
  EXPECT_FALSE(host_fingerprint(db));
  auto first = load_or_create_identity(db);
  ASSERT_TRUE(first) << first.error().text();
  EXPECT_EQ(first->fingerprint.size(), 64u);
  EXPECT_EQ(first->key_form, KeyForm::pkcs8);
  const auto dir = folder / "Shop.vlk.host";
  EXPECT_EQ(mode_of(dir), 0700u);
  EXPECT_EQ(mode_of(dir / "key.pem"), 0600u);
  EXPECT_EQ(mode_of(dir / "cert.pem"), 0600u);
  EXPECT_FALSE(std::filesystem::exists(dir / "key.pem.tmp"));
  EXPECT_EQ(std::filesystem::file_size(dir / "README.txt"), 229u);

  auto again = load_or_create_identity(db);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->fingerprint, first->fingerprint);
  EXPECT_EQ(host_fingerprint(db), first->fingerprint);

  auto other = load_or_create_identity(folder / "Other.vlk");
  ASSERT_TRUE(other);
  EXPECT_NE(other->fingerprint, first->fingerprint);

  // A lost key makes a new identity; a damaged one is an error, never a new key.
  std::filesystem::remove(dir / "key.pem");
  auto renewed = load_or_create_identity(db);
  ASSERT_TRUE(renewed);
  EXPECT_NE(renewed->fingerprint, first->fingerprint);
  std::ofstream(dir / "key.pem") << "-----BEGIN PRIVATE KEY-----\n*\n-----END PRIVATE KEY-----\n";
  auto damaged = load_or_create_identity(db);
  ASSERT_FALSE(damaged);
  EXPECT_EQ(damaged.error().text(), "protocol: malformed PRIVATE KEY block");
}

TEST(Identity, AnOpenFolderIsMadePrivate) {
  core::testing::TestFolder folder;
  const auto dir = folder / "Shop.vlk.host";
  std::filesystem::create_directory(dir);
  ::chmod(dir.c_str(), 0755);
  ASSERT_TRUE(load_or_create_identity(folder / "Shop.vlk"));
  EXPECT_EQ(mode_of(dir), 0700u);
}

TEST(Pem, ReadsWhatSurroundsAndRefusesWhatIsWrong) {
  const std::string der("\x30\x03\x02\x01\x00", 5);
  const std::string pem = write_pem(der, "CERTIFICATE");
  std::string crlf;
  for (char c : pem) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  struct Case {
    std::string text;
    std::string label;
    std::optional<std::string> error;
  };
  const Case cases[] = {
      {"before\n" + pem + "after\n", "CERTIFICATE", std::nullopt},
      {crlf, "CERTIFICATE", std::nullopt},
      {"-----BEGIN CERTIFICATE-----\nMAMCAQA=\n-----END CERTIFICATE-----", "CERTIFICATE", std::nullopt},
      // Padding left off, and the body broken by spaces and a no-break space, read all the same.
      {"-----BEGIN CERTIFICATE-----\nMAM CAQA\n-----END CERTIFICATE-----", "CERTIFICATE", std::nullopt},
      {"-----BEGIN CERTIFICATE-----\nMA\xc2\xa0MCAQ A\n-----END CERTIFICATE-----", "CERTIFICATE", std::nullopt},
      {"-----BEGIN CERTIFICATE-----\nMA*MCAQA\n-----END CERTIFICATE-----", "CERTIFICATE",
       "protocol: malformed CERTIFICATE block"},
      {pem, "PRIVATE KEY", "protocol: no PRIVATE KEY block"},
      {"-----BEGIN CERTIFICATE-----\nMAMCAQA=\n", "CERTIFICATE", "protocol: unterminated CERTIFICATE block"},
  };
  for (const auto& c : cases) {
    auto read = parse_pem(c.text, c.label);
    if (c.error) {
      ASSERT_FALSE(read) << c.text;
      EXPECT_EQ(read.error().text(), *c.error);
    } else {
      ASSERT_TRUE(read) << c.text << read.error().text();
      EXPECT_EQ(*read, der);
    }
  }
}

}  // namespace identity_test
}  // namespace velk::net
