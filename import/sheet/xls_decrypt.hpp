// Older Excel workbooks encrypted under the password Excel itself uses when a person set none (a
// workbook whose structure is protected is saved that way, and Excel opens it without asking).
#pragma once

#include <string>

#include "import/words/import_error.hpp"

namespace velk::import::xls {

// The password Excel encrypts a workbook under when nobody gave one, as the format documents it.
inline constexpr std::u16string_view built_in_password = u"VelvetSweatshop";

enum class Encryption : std::uint8_t { none, opened };

// When the workbook stream's globals carry a FILEPASS record of RC4 encryption (CryptoAPI, or
// Office 97's) or of XOR obfuscation (Excel 5's or Excel 97's) whose verifier the built-in password
// opens, decrypts the stream in place (record headers, and the records and fields that are stored
// in the clear, stay as they are) and answers `opened`;
// without a FILEPASS, `none`. Any other encryption, or another password, is refused.
ImportResult<Encryption> open_built_in_encryption(std::string& stream);

// The refusal of a workbook encrypted under a cipher or hash the readers do not have (DES, RC2,
// MD5, ...), named as the file names it: a password is set, and only its maker's program opens it.
ImportError unread_cipher(std::string_view cipher);

// The name of an algorithm as CryptoAPI numbers it (ALG_ID), for the words of such a refusal.
std::string crypto_api_name(std::uint32_t id);

}  // namespace velk::import::xls
