// Newer Excel workbooks (xlsx) saved encrypted: a compound file whose EncryptionInfo stream says how
// the EncryptedPackage stream, the zip of the workbook, was encrypted. Excel saves a workbook that
// opens without asking for a password under its built-in one; that password is tried, and a
// workbook that needs another is refused in words.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "core/mail/compound/compound_file.hpp"
#include "import/sheet/workbook_reader.hpp"

namespace velk::import {

// The zip of the workbook from the two streams, under the built-in password: Standard encryption
// (AES in ECB, a key made with SHA-1) and Agile encryption (AES in CBC over 4,096-byte segments,
// keys made with the hash the stream names). Anything else, or another password, is refused.
ImportResult<std::string> decrypt_ooxml_package(std::span<const std::uint8_t> encryption_info,
                                                std::span<const std::uint8_t> encrypted_package);

// The workbook in an encrypted compound file, opened as an xlsx once decrypted.
ImportResult<std::unique_ptr<WorkbookReader>> open_encrypted_ooxml(const core::mail::CompoundFile& file);

}  // namespace velk::import
