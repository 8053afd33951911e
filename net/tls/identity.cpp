// Creating, storing and reading the host identity, and its fingerprint.
#include "net/tls/identity.hpp"

#include <openssl/asn1.h>
#include <openssl/bn.h>
#include <openssl/ec.h>

#include <fstream>
#include <sstream>
#include <system_error>

#include "core/json/well_formed_utf8.hpp"
#include "net/tls/tls_digest.hpp"
#include "net/tls/ossl_handles.hpp"
#include "net/tls/pem.hpp"

namespace velk::net {
namespace {

constexpr std::string_view readme_text =
    "This folder holds the private key that identifies this computer as the host of the database beside it.\n"
    "\n"
    "Do not copy or email it. If it is lost, the database is unaffected: a new key is created and the other "
    "computers pair again.\n";

NetError create_failed(std::string reason) {
  return NetError::protocol("could not create a certificate: " + std::move(reason));
}

velk::Expected<std::string, NetError> read_text_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected(NetError::io(path.string() + ": cannot be read"));
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::unexpected(NetError::io(path.string() + ": cannot be read"));
  std::string out = std::move(text).str();
  if (!core::json::valid_utf8(out))
    return std::unexpected(NetError::io(path.string() + ": stream did not contain valid UTF-8"));
  return out;
}

struct NewIdentityText {
  std::string certificate_pem;
  std::string key_pem;
};

velk::Expected<NewIdentityText, NetError> generate_identity() {
  ossl::Key key(EVP_EC_gen("P-256"));
  if (!key) return std::unexpected(create_failed(ossl::last_error()));
  ossl::Cert cert(X509_new());
  if (!cert) return std::unexpected(create_failed(ossl::last_error()));
  X509_set_version(cert.get(), X509_VERSION_3);

  // The serial: the first 20 bytes of the SHA-256 of the public point, its top bit cleared.
  unsigned char point[133];
  std::size_t point_size = 0;
  if (EVP_PKEY_get_octet_string_param(key.get(), "encoded-pub-key", point, sizeof point, &point_size) != 1) {
    return std::unexpected(create_failed(ossl::last_error()));
  }
  std::string serial = sha256(std::string_view(reinterpret_cast<const char*>(point), point_size)).substr(0, 20);
  serial[0] = static_cast<char>(static_cast<unsigned char>(serial[0]) & 0x7f);
  std::unique_ptr<BIGNUM, ossl::Deleter<BN_free>> bn(
      BN_bin2bn(reinterpret_cast<const unsigned char*>(serial.data()), static_cast<int>(serial.size()), nullptr));
  if (!bn || BN_to_ASN1_INTEGER(bn.get(), X509_get_serialNumber(cert.get())) == nullptr) {
    return std::unexpected(create_failed(ossl::last_error()));
  }

  if (ASN1_TIME_set_string_X509(X509_getm_notBefore(cert.get()), "19750101000000Z") != 1 ||
      ASN1_TIME_set_string_X509(X509_getm_notAfter(cert.get()), "40960101000000Z") != 1) {
    return std::unexpected(create_failed(ossl::last_error("bad validity")));
  }
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Velkora sharing host"),
                             -1, -1, 0);
  X509_set_issuer_name(cert.get(), name);
  X509_set_pubkey(cert.get(), key.get());
  ossl::Extension san(X509V3_EXT_conf_nid(nullptr, nullptr, NID_subject_alt_name, "DNS:velk-host"));
  if (!san || X509_add_ext(cert.get(), san.get(), -1) != 1) return std::unexpected(create_failed(ossl::last_error()));
  if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0) return std::unexpected(create_failed(ossl::last_error()));

  unsigned char* der = nullptr;
  const int der_size = i2d_X509(cert.get(), &der);
  if (der_size <= 0) return std::unexpected(create_failed(ossl::last_error()));
  std::string certificate(reinterpret_cast<const char*>(der), static_cast<std::size_t>(der_size));
  OPENSSL_free(der);

  ossl::Pkcs8 pkcs8(EVP_PKEY2PKCS8(key.get()));
  unsigned char* key_der = nullptr;
  const int key_size = pkcs8 ? i2d_PKCS8_PRIV_KEY_INFO(pkcs8.get(), &key_der) : 0;
  if (key_size <= 0) return std::unexpected(create_failed(ossl::last_error()));
  std::string key_bytes(reinterpret_cast<const char*>(key_der), static_cast<std::size_t>(key_size));
  OPENSSL_clear_free(key_der, static_cast<std::size_t>(key_size));
  NewIdentityText out{write_pem(certificate, "CERTIFICATE"), write_pem(key_bytes, "PRIVATE KEY")};
  OPENSSL_cleanse(key_bytes.data(), key_bytes.size());
  return out;
}

velk::Expected<KeyForm, NetError> key_form_of(std::string_view der) {
  const auto bad = [] { return std::unexpected(NetError::protocol("bad private key: unknown or invalid key format")); };
  auto byte = [&](std::size_t i) { return i < der.size() ? static_cast<unsigned char>(der[i]) : 0xffu; };
  if (byte(0) != 0x30) return bad();
  // Skip the SEQUENCE's length, short or long form.
  std::size_t at = 2;
  if (byte(1) & 0x80) at = 2 + (byte(1) & 0x7f);
  if (byte(at) != 0x02 || byte(at + 1) != 0x01) return bad();
  const unsigned version = byte(at + 2);
  if (byte(at + 3) == 0x30) return KeyForm::pkcs8;
  if (version == 0) return KeyForm::pkcs1;
  if (version == 1) return KeyForm::sec1;
  return bad();
}

}  // namespace

std::filesystem::path host_dir(const std::filesystem::path& database) {
  std::filesystem::path folder = database;
  folder += ".host";
  return folder;
}

std::string certificate_fingerprint(std::string_view der) { return hex_text(sha256(der)); }

velk::Expected<HostIdentity, NetError> identity_from_pem(std::string_view certificate, std::string_view key) {
  auto cert = parse_pem(certificate, "CERTIFICATE");
  if (!cert) return std::unexpected(std::move(cert.error()));
  auto key_bytes = parse_pem(key, "PRIVATE KEY");
  if (!key_bytes) return std::unexpected(std::move(key_bytes.error()));
  auto form = key_form_of(*key_bytes);
  if (!form) return std::unexpected(std::move(form.error()));
  std::string fingerprint = certificate_fingerprint(*cert);
  return HostIdentity{std::move(*cert), std::move(*key_bytes), *form, std::move(fingerprint)};
}

velk::Expected<HostIdentity, NetError> load_or_create_identity(const std::filesystem::path& database) {
  const auto folder = host_dir(database);
  const auto cert_file = folder / "cert.pem";
  const auto key_file = folder / "key.pem";
  std::error_code ec1, ec2;
  const bool both = std::filesystem::exists(cert_file, ec1) && std::filesystem::exists(key_file, ec2);
  if (both && !ec1 && !ec2) {
    auto cert = read_text_file(cert_file);
    if (!cert) return std::unexpected(std::move(cert.error()));
    auto key = read_text_file(key_file);
    if (!key) return std::unexpected(std::move(key.error()));
    auto identity = identity_from_pem(*cert, *key);
    OPENSSL_cleanse(key->data(), key->size());
    return identity;
  }
  auto made = generate_identity();
  if (!made) return std::unexpected(std::move(made.error()));
  if (auto r = make_private_folder(folder); !r) return std::unexpected(std::move(r.error()));
  if (auto r = write_private_file(cert_file, made->certificate_pem); !r) return std::unexpected(std::move(r.error()));
  if (auto r = write_private_file(key_file, made->key_pem); !r) return std::unexpected(std::move(r.error()));
  if (auto r = write_private_file(folder / "README.txt", readme_text); !r) return std::unexpected(std::move(r.error()));
  auto identity = identity_from_pem(made->certificate_pem, made->key_pem);
  OPENSSL_cleanse(made->key_pem.data(), made->key_pem.size());
  return identity;
}

std::optional<std::string> host_fingerprint(const std::filesystem::path& database) {
  auto text = read_text_file(host_dir(database) / "cert.pem");
  if (!text) return std::nullopt;
  auto der = parse_pem(*text, "CERTIFICATE");
  if (!der) return std::nullopt;
  return certificate_fingerprint(*der);
}

}  // namespace velk::net
