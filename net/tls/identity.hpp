// The host's identity: a self-signed P-256 certificate and its key in the database's host folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/expected.hpp"
#include "net/wire/net_error.hpp"

namespace velk::net {

enum class KeyForm : unsigned char { pkcs8, sec1, pkcs1 };

struct HostIdentity {
  std::string certificate;  // DER
  std::string key;          // DER
  KeyForm key_form = KeyForm::pkcs8;
  std::string fingerprint;  // SHA-256 of the certificate, 64 lower-case hexadecimal digits
};

// Shop.vlk -> Shop.vlk.host beside it.
std::filesystem::path host_dir(const std::filesystem::path& database);
// Reads both files when both are there; a damaged file is an error, never a reason for a new key.
velk::Expected<HostIdentity, NetError> load_or_create_identity(const std::filesystem::path& database);
velk::Expected<HostIdentity, NetError> identity_from_pem(std::string_view certificate, std::string_view key);
// None whenever the certificate cannot be read.
std::optional<std::string> host_fingerprint(const std::filesystem::path& database);
// The fingerprint of certificate bytes.
std::string certificate_fingerprint(std::string_view der);

// Makes the folder private to this account (0700) and writes `text` through a 0600 temporary put in
// place of the file with its folder flushed (`core::db::put_in_place`): the old file or the new one.
velk::Expected<void, NetError> make_private_folder(const std::filesystem::path& folder);
velk::Expected<void, NetError> write_private_file(const std::filesystem::path& file, std::string_view text);

}  // namespace velk::net
