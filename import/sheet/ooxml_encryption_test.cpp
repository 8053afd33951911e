// Encrypted xlsx workbooks of the kinds the readers have no key for, made here byte by byte from
// the layouts the format documents give their EncryptionInfo: each is told as a lock (a password,
// or an encryption Velkora cannot open) in the person's language, never as damage.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/mail/compound/compound_testing.hpp"
#include "import/sheet/ooxml_decrypt.hpp"
#include "import/sheet/workbook_source.hpp"

namespace velk::import {
namespace ooxml_encryption_test {

using core::testing::compound_le;

std::string utf16z(std::string_view ascii) {
  std::string out;
  for (const char c : ascii) out += std::string{c, '\0'};
  return out + std::string(2, '\0');
}

// A Standard (or look-alike) EncryptionInfo: version, flags, the header's size, the header (flags,
// size extra, algorithm, hash, key bits, provider type, two reserved, the provider's name), then a
// verifier of 16 bytes of salt, 16 of verifier and 32 of its hash, none of it the built-in
// password's.
std::string standard_info(std::uint16_t major, std::uint16_t minor, std::uint32_t flags, std::uint32_t algorithm,
                          std::string_view provider) {
  const std::string header = compound_le(flags, 4) + compound_le(0, 4) + compound_le(algorithm, 4) +
                             compound_le(0x8004, 4) + compound_le(128, 4) + compound_le(0x18, 4) + compound_le(0, 4) +
                             compound_le(0, 4) + utf16z(provider);
  const std::string verifier = compound_le(16, 4) + std::string(16, '\x11') + std::string(16, '\x22') +
                               compound_le(20, 4) + std::string(32, '\x33');
  return compound_le(major, 2) + compound_le(minor, 2) + compound_le(flags, 4) + compound_le(header.size(), 4) +
         header + verifier;
}

// An Agile EncryptionInfo whose only key encryptor is a certificate's.
std::string certificate_info() {
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
      "<encryption xmlns=\"http://schemas.microsoft.com/office/2006/encryption\" "
      "xmlns:c=\"http://schemas.microsoft.com/office/2006/keyEncryptor/certificate\">"
      "<keyData saltSize=\"16\" blockSize=\"16\" keyBits=\"256\" hashSize=\"64\" cipherAlgorithm=\"AES\" "
      "cipherChaining=\"ChainingModeCBC\" hashAlgorithm=\"SHA512\" saltValue=\"AAECAwQFBgcICQoLDA0ODw==\"/>"
      "<keyEncryptors><keyEncryptor uri=\"http://schemas.microsoft.com/office/2006/keyEncryptor/certificate\">"
      "<c:encryptedKey encryptedKeyValue=\"AAECAwQFBgcICQoLDA0ODw==\" X509Certificate=\"AAEC\" "
      "certVerifier=\"AAEC\"/></keyEncryptor></keyEncryptors></encryption>";
  return compound_le(4, 2) + compound_le(4, 2) + compound_le(0x40, 4) + xml;
}

const std::string package = compound_le(4096, 8) + std::string(4096, '\0');

std::string text_of(const ImportError& error) { return import_error_text(error); }
std::string key_of(const ImportError& error) {
  const auto* engine = std::get_if<EngineError>(&error);
  const auto* invalid = engine ? std::get_if<core::value::command_error::Invalid>(&engine->error.kind) : nullptr;
  return invalid && invalid->said ? invalid->said->key : std::string("(no key)");
}

constexpr std::string_view cannot =
    "the workbook is protected by a password, under an encryption that Velkora cannot open: open it in the program "
    "that made it, remove the password, save it, and import that copy";
constexpr std::string_view password =
    "the workbook is protected by a password (it is saved encrypted): open it in the program that made it, remove the "
    "password, save it, and import that copy";

TEST(OoxmlEncryption, KindsWithoutAKeyHereAreLocksNotDamage) {
  struct Case {
    const char* name;
    std::string info;
    std::string_view says;
    const char* key;
  };
  const Case cases[] = {
      // Extensible encryption: version 4.3, a provider's own flag, and its own name.
      {"extensible, 4.3", standard_info(4, 3, 0x10, 0, "Kestrel Rights Provider"), cannot,
       "import.workbookEncryptionUnread"},
      {"extensible, 3.3", standard_info(3, 3, 0x10, 0, "Kestrel Rights Provider"), cannot,
       "import.workbookEncryptionUnread"},
      {"a version pair no writer uses, 5.1", standard_info(5, 1, 0x24, 0x660E, "Kestrel"), cannot,
       "import.workbookEncryptionUnread"},
      {"a version pair no writer uses, 1.0", standard_info(1, 0, 0x24, 0x660E, "Kestrel"), cannot,
       "import.workbookEncryptionUnread"},
      // Standard's version with the provider's own flag in its header.
      {"4.2 with a provider's own flag", standard_info(4, 2, 0x10, 0x660E, "Kestrel Rights Provider"), cannot,
       "import.workbookEncryptionUnread"},
      // AES under a provider name no one knows: the name does not matter, the password does.
      {"AES under an unknown provider's name", standard_info(4, 2, 0x24, 0x660E, "Kestrel Secure Provider"), password,
       "import.workbookPassword"},
      {"AES named by the flags alone", standard_info(3, 2, 0x24, 0, "Kestrel Secure Provider"), password,
       "import.workbookPassword"},
      {"a certificate, no password", certificate_info(), cannot, "import.workbookEncryptionUnread"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto bytes = [](const std::string& s) {
      return std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    };
    auto zip = decrypt_ooxml_package(bytes(c.info), bytes(package));
    ASSERT_FALSE(zip);
    EXPECT_EQ(text_of(zip.error()), c.says);
    EXPECT_EQ(key_of(zip.error()), c.key);
  }
}

// Through the whole road, from a file: an encrypted workbook's compound file holding only its
// EncryptionInfo, and one of an unknown provider, are locks too.
TEST(OoxmlEncryption, AWorkbookFileOfAnUnknownProviderIsALock) {
  using core::testing::compound_stream;
  struct Case {
    const char* file;
    std::vector<core::testing::CompoundNode> streams;
    std::string_view says;
  };
  const Case cases[] = {
      {"provider.xlsx",
       {compound_stream("EncryptionInfo", standard_info(4, 3, 0x10, 0, "Kestrel Rights Provider")),
        compound_stream("EncryptedPackage", package)},
       cannot},
      {"info_only.xlsx", {compound_stream("EncryptionInfo", standard_info(4, 2, 0x24, 0x660E, "Kestrel"))}, password},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / c.file;
    std::ofstream(path, std::ios::binary) << core::testing::compound_file_bytes(c.streams);
    auto source = open_workbook_source(path, {});
    ImportResult<SheetRows> rows = source ? open_workbook(*source) : std::unexpected(source.error());
    ASSERT_FALSE(rows);
    EXPECT_EQ(text_of(rows.error()), c.says);
  }
}

}  // namespace ooxml_encryption_test
}  // namespace velk::import
