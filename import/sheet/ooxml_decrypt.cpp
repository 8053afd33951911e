// The two ways an xlsx is encrypted, as the format documents give them. In both the password's key
// is a hash of the salt and the password in UTF-16, hashed again with each iteration's number
// before it. Standard encryption then derives an AES key from it (the CryptoAPI derivation: the
// hash of a block number, XORed into 64 bytes of 0x36 and of 0x5C and each hashed) and checks a
// verifier decrypted with AES in ECB before it decrypts the package in the same mode. Agile
// encryption names its hash and cipher in XML; three block keys make the keys that decrypt a
// verifier, its hash and the package's own key, which decrypts each 4,096-byte segment in CBC with
// an IV of the hash of the package's salt and the segment's number.
#include "import/sheet/ooxml_decrypt.hpp"

#include <openssl/evp.h>
#include <sys/mman.h>
#include <unistd.h>

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "core/mail/text/base64.hpp"
#include "core/value/isolated_run.hpp"
#include "core/value/text/utf8.hpp"
#include "import/sheet/xls_decrypt.hpp"

namespace velk::import {
// A namespace of its own, since the sources of this folder are compiled together and the others
// have XML helpers of the same names.
namespace ooxml_crypto {
namespace {

using Bytes = std::vector<std::uint8_t>;

ImportError needs_password() { return password_protected_workbook(); }
// An encryption of another kind than the two this reader has (a provider's own, a version of the
// format it does not know, a certificate instead of a password): a lock all the same, not damage.
ImportError unread_kind() { return xls::unread_cipher(""); }

ImportError damaged_encryption() {
  return broken_workbook(
      "the workbook is saved encrypted, and its encryption is damaged: save it again from the program that made it");
}

// The most spins a password's key may take: Excel and the others write 100,000; ten times that is
// still read (about a second), more is no workbook's and would only make a hostile file slow.
constexpr std::uint32_t most_spins = 1'000'000;
constexpr std::size_t segment_bytes = 4096;

std::uint32_t u32_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
         std::uint32_t{bytes[at + 3]} << 24;
}
std::uint64_t u64_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::uint64_t{u32_at(bytes, at)} | std::uint64_t{u32_at(bytes, at + 4)} << 32;
}

void put_u32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

Bytes concat(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  Bytes out(a.begin(), a.end());
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

Bytes digest(const EVP_MD* md, std::span<const std::uint8_t> bytes) {
  Bytes out(static_cast<std::size_t>(EVP_MD_get_size(md)));
  unsigned int size = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), out.data(), &size, md, nullptr) != 1) return {};
  out.resize(size);
  return out;
}

Bytes password_bytes() {
  Bytes out;
  for (const char16_t c : xls::built_in_password) {
    out.push_back(static_cast<std::uint8_t>(c & 0xFF));
    out.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  return out;
}

// H(salt + password), then H(iteration + previous) for each spin.
Bytes spun_hash(const EVP_MD* md, std::span<const std::uint8_t> salt, std::uint32_t spins) {
  Bytes hash = digest(md, concat(salt, password_bytes()));
  Bytes step;
  for (std::uint32_t i = 0; i < spins && !hash.empty(); ++i) {
    step.clear();
    put_u32(step, i);
    step.insert(step.end(), hash.begin(), hash.end());
    hash = digest(md, step);
  }
  return hash;
}

const EVP_CIPHER* aes(std::size_t key_bytes, bool cbc) {
  switch (key_bytes) {
    case 16: return cbc ? EVP_aes_128_cbc() : EVP_aes_128_ecb();
    case 24: return cbc ? EVP_aes_192_cbc() : EVP_aes_192_ecb();
    case 32: return cbc ? EVP_aes_256_cbc() : EVP_aes_256_ecb();
    default: return nullptr;
  }
}

// AES without padding over whole blocks; none when the key or the length does not fit.
std::optional<Bytes> aes_decrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
                                 std::span<const std::uint8_t> data) {
  const EVP_CIPHER* cipher = aes(key.size(), !iv.empty());
  if (!cipher || data.size() % 16 != 0 || (!iv.empty() && iv.size() != 16)) return std::nullopt;
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  if (!context || EVP_DecryptInit_ex(context.get(), cipher, nullptr, key.data(), iv.empty() ? nullptr : iv.data()) != 1)
    return std::nullopt;
  EVP_CIPHER_CTX_set_padding(context.get(), 0);
  Bytes out(data.size() + 16);
  int written = 0, last = 0;
  if (EVP_DecryptUpdate(context.get(), out.data(), &written, data.data(), static_cast<int>(data.size())) != 1 ||
      EVP_DecryptFinal_ex(context.get(), out.data() + written, &last) != 1)
    return std::nullopt;
  out.resize(static_cast<std::size_t>(written + last));
  return out;
}

// The package's declared length, and its encrypted bytes after it.
struct Package {
  std::uint64_t size = 0;
  std::span<const std::uint8_t> sealed;
};
std::optional<Package> package_of(std::span<const std::uint8_t> stream) {
  if (stream.size() < 8) return std::nullopt;
  Package out{u64_at(stream, 0), stream.subspan(8)};
  if (out.size > out.sealed.size() || out.size > most_part_bytes) return std::nullopt;
  return out;
}

// Standard encryption: the header and verifier after the version and flags.
ImportResult<std::string> standard(std::span<const std::uint8_t> info, std::span<const std::uint8_t> stream) {
  if (info.size() < 12) return std::unexpected(damaged_encryption());
  // The flags of the version block and of the header: CryptoAPI 0x04, a provider's own 0x10, AES 0x20.
  constexpr std::uint32_t crypto_api = 0x04, external = 0x10, aes_flag = 0x20;
  if ((u32_at(info, 4) & external) != 0) return std::unexpected(unread_kind());
  const std::uint32_t header_size = u32_at(info, 8);
  const std::size_t header = 12;
  if (header_size < 32 || header_size > info.size() - header) return std::unexpected(damaged_encryption());
  const std::uint32_t flags = u32_at(info, header);
  if ((flags & external) != 0 || (flags & crypto_api) == 0) return std::unexpected(unread_kind());
  std::uint32_t algorithm = u32_at(info, header + 8);
  const std::uint32_t hash = u32_at(info, header + 12);
  const std::uint32_t key_bits = u32_at(info, header + 16);
  // No algorithm named: the flags say it, AES-128 when they say AES.
  if (algorithm == 0 && (flags & aes_flag) != 0) algorithm = 0x660E;
  const bool aes_id = algorithm == 0x660E || algorithm == 0x660F || algorithm == 0x6610;
  if (!aes_id) return std::unexpected(xls::unread_cipher(xls::crypto_api_name(algorithm)));
  if (hash != 0x8004 && hash != 0) return std::unexpected(xls::unread_cipher(xls::crypto_api_name(hash)));
  if (key_bits != 128 && key_bits != 192 && key_bits != 256) return std::unexpected(needs_password());
  const std::size_t verifier = header + header_size;
  if (info.size() - verifier < 4 + 16 + 16 + 4 + 32 || u32_at(info, verifier) != 16)
    return std::unexpected(damaged_encryption());
  const auto salt = info.subspan(verifier + 4, 16);
  const auto sealed_verifier = info.subspan(verifier + 20, 16);
  const std::uint32_t verifier_hash_size = u32_at(info, verifier + 36);
  const auto sealed_hash = info.subspan(verifier + 40, 32);
  if (verifier_hash_size != 20) return std::unexpected(damaged_encryption());

  const EVP_MD* sha1 = EVP_sha1();
  Bytes final_hash = spun_hash(sha1, salt, 50'000);
  put_u32(final_hash, 0);
  final_hash = digest(sha1, final_hash);
  if (final_hash.size() != 20) return std::unexpected(damaged_encryption());
  std::array<std::uint8_t, 64> inner{}, outer{};
  inner.fill(0x36);
  outer.fill(0x5C);
  for (std::size_t i = 0; i < final_hash.size(); ++i) {
    inner[i] ^= final_hash[i];
    outer[i] ^= final_hash[i];
  }
  const Bytes key_material = concat(digest(sha1, inner), digest(sha1, outer));
  const Bytes key(key_material.begin(), key_material.begin() + key_bits / 8);

  const auto plain_verifier = aes_decrypt(key, {}, sealed_verifier);
  const auto plain_hash = aes_decrypt(key, {}, sealed_hash);
  if (!plain_verifier || !plain_hash) return std::unexpected(damaged_encryption());
  const Bytes expected = digest(sha1, *plain_verifier);
  if (!std::equal(expected.begin(), expected.end(), plain_hash->begin())) return std::unexpected(needs_password());

  const auto package = package_of(stream);
  if (!package) return std::unexpected(damaged_encryption());
  const std::size_t whole = package->sealed.size() - package->sealed.size() % 16;
  if (whole < package->size) return std::unexpected(damaged_encryption());
  const auto plain = aes_decrypt(key, {}, package->sealed.first(whole));
  if (!plain) return std::unexpected(damaged_encryption());
  return std::string(plain->begin(), plain->begin() + static_cast<std::ptrdiff_t>(package->size));
}

const EVP_MD* named_hash(std::string_view name) {
  if (name == "SHA1" || name == "SHA-1") return EVP_sha1();
  if (name == "SHA256") return EVP_sha256();
  if (name == "SHA384") return EVP_sha384();
  if (name == "SHA512") return EVP_sha512();
  return nullptr;
}

// The attributes an Agile key data or password key encryptor gives.
struct AgileKey {
  const EVP_MD* hash = nullptr;
  std::size_t key_bytes = 0;
  std::size_t block_bytes = 0;
  std::size_t hash_bytes = 0;
  Bytes salt;
};

std::string_view local(std::string_view name) {
  const std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}
pugi::xml_node child(pugi::xml_node node, std::string_view name) {
  for (auto c : node.children())
    if (local(c.name()) == name) return c;
  return {};
}
std::string_view attribute(pugi::xml_node node, std::string_view name) {
  for (auto a : node.attributes())
    if (local(a.name()) == name) return a.value();
  return {};
}
std::optional<Bytes> base64_attribute(pugi::xml_node node, std::string_view name) {
  auto bytes = core::mail::base64_decode(core::value::trim_white_space(attribute(node, name)));
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}
std::optional<std::uint32_t> number_attribute(pugi::xml_node node, std::string_view name) {
  const std::string_view text = core::value::trim_white_space(attribute(node, name));
  std::uint64_t value = 0;
  if (text.empty() || text.size() > 9) return std::nullopt;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return static_cast<std::uint32_t>(value);
}

// A cipher, chaining or hash an agile key names that the reader has none of (the format allows
// RC2, DES, 3DES, MD5 and others beside AES and SHA), or none: such a key is no damage.
std::optional<std::string> unread_agile_algorithm(pugi::xml_node node) {
  const std::string_view cipher = attribute(node, "cipherAlgorithm");
  const std::string_view chaining = attribute(node, "cipherChaining");
  const std::string_view hash = attribute(node, "hashAlgorithm");
  if (!cipher.empty() && cipher != "AES") return std::string(cipher);
  if (!chaining.empty() && chaining != "ChainingModeCBC") return std::string(chaining);
  if (!hash.empty() && !named_hash(hash)) return std::string(hash);
  return std::nullopt;
}

// Only AES in CBC is what Excel writes; a key data of another cipher is refused.
std::optional<AgileKey> agile_key(pugi::xml_node node) {
  AgileKey key;
  key.hash = named_hash(attribute(node, "hashAlgorithm"));
  const auto bits = number_attribute(node, "keyBits");
  const auto block = number_attribute(node, "blockSize");
  const auto hash_size = number_attribute(node, "hashSize");
  auto salt = base64_attribute(node, "saltValue");
  if (!key.hash || !bits || !block || !hash_size || !salt || attribute(node, "cipherAlgorithm") != "AES" ||
      attribute(node, "cipherChaining") != "ChainingModeCBC" || *block != 16 || !aes(*bits / 8, true) ||
      *bits % 8 != 0 || *hash_size != static_cast<std::uint32_t>(EVP_MD_get_size(key.hash)) || salt->size() < 16)
    return std::nullopt;
  key.key_bytes = *bits / 8;
  key.block_bytes = *block;
  key.hash_bytes = *hash_size;
  key.salt = std::move(*salt);
  return key;
}

// `bytes` cut or padded with 0x36 to `size`, as the keys and IVs are made to fit.
Bytes fitted(Bytes bytes, std::size_t size) {
  bytes.resize(size, 0x36);
  return bytes;
}

ImportResult<std::string> agile(std::span<const std::uint8_t> info, std::span<const std::uint8_t> stream) {
  // The version and the flags, then the XML.
  const auto xml = info.subspan(8);
  pugi::xml_document doc;
  if (!doc.load_buffer(xml.data(), xml.size(), pugi::parse_default & ~pugi::parse_doctype))
    return std::unexpected(damaged_encryption());
  const pugi::xml_node encryption = child(doc, "encryption");
  const auto data_key = agile_key(child(encryption, "keyData"));
  // The password's key: a certificate's key (an encryptedKey of another namespace, with no salt or
  // spin count) is none of it.
  pugi::xml_node encrypted_key;
  bool other_key = false;
  for (auto encryptor : child(encryption, "keyEncryptors").children()) {
    if (local(encryptor.name()) != "keyEncryptor") continue;
    auto found = child(encryptor, "encryptedKey");
    if (!found) continue;
    const std::string_view uri = attribute(encryptor, "uri");
    if (uri.ends_with("/keyEncryptor/password") || (uri.empty() && !attribute(found, "spinCount").empty())) {
      encrypted_key = found;
      break;
    }
    other_key = true;
  }
  // A workbook encrypted for a certificate alone has no password key: only its holder opens it.
  if (!encrypted_key) return std::unexpected(other_key ? unread_kind() : needs_password());
  for (const pugi::xml_node node : {child(encryption, "keyData"), encrypted_key}) {
    if (const auto algorithm = unread_agile_algorithm(node)) return std::unexpected(xls::unread_cipher(*algorithm));
  }
  const auto password_key = agile_key(encrypted_key);
  const auto spins = number_attribute(encrypted_key, "spinCount");
  const auto sealed_input = base64_attribute(encrypted_key, "encryptedVerifierHashInput");
  const auto sealed_value = base64_attribute(encrypted_key, "encryptedVerifierHashValue");
  const auto sealed_key = base64_attribute(encrypted_key, "encryptedKeyValue");
  if (!data_key || !password_key || !spins || !sealed_input || !sealed_value || !sealed_key)
    return std::unexpected(damaged_encryption());
  if (*spins > most_spins) return std::unexpected(damaged_encryption());

  const Bytes spun = spun_hash(password_key->hash, password_key->salt, *spins);
  const auto block_key = [&](std::array<std::uint8_t, 8> block) {
    return fitted(digest(password_key->hash, concat(spun, block)), password_key->key_bytes);
  };
  const Bytes iv = fitted(password_key->salt, password_key->block_bytes);
  const auto input = aes_decrypt(block_key({0xfe, 0xa7, 0xd2, 0x76, 0x3b, 0x4b, 0x9e, 0x79}), iv, *sealed_input);
  const auto value = aes_decrypt(block_key({0xd7, 0xaa, 0x0f, 0x6d, 0x30, 0x61, 0x34, 0x4e}), iv, *sealed_value);
  const auto key = aes_decrypt(block_key({0x14, 0x6e, 0x0b, 0xe7, 0xab, 0xac, 0xd0, 0xd6}), iv, *sealed_key);
  if (!input || !value || !key || input->size() < password_key->salt.size() ||
      value->size() < password_key->hash_bytes || key->size() < data_key->key_bytes)
    return std::unexpected(damaged_encryption());
  const Bytes input_hash = digest(password_key->hash, std::span(*input).first(password_key->salt.size()));
  if (!std::equal(input_hash.begin(), input_hash.end(), value->begin())) return std::unexpected(needs_password());
  const std::span package_key = std::span(*key).first(data_key->key_bytes);

  const auto package = package_of(stream);
  if (!package) return std::unexpected(damaged_encryption());
  std::string out;
  out.reserve(static_cast<std::size_t>(package->size));
  for (std::uint32_t segment = 0; out.size() < package->size; ++segment) {
    const std::size_t at = static_cast<std::size_t>(segment) * segment_bytes;
    if (at >= package->sealed.size()) return std::unexpected(damaged_encryption());
    std::size_t length = std::min(segment_bytes, package->sealed.size() - at);
    length -= length % 16;
    Bytes numbered = data_key->salt;
    put_u32(numbered, segment);
    const Bytes segment_iv = fitted(digest(data_key->hash, numbered), data_key->block_bytes);
    const auto plain = aes_decrypt(package_key, segment_iv, package->sealed.subspan(at, length));
    if (!plain || plain->empty()) return std::unexpected(damaged_encryption());
    out.append(plain->begin(), plain->end());
  }
  out.resize(static_cast<std::size_t>(package->size));
  return out;
}

struct HeldFd {
  int fd = -1;
  ~HeldFd() {
    if (fd >= 0) close(fd);
  }
};

}  // namespace
}  // namespace ooxml_crypto

ImportResult<std::string> decrypt_ooxml_package(std::span<const std::uint8_t> encryption_info,
                                                std::span<const std::uint8_t> encrypted_package) {
  if (encryption_info.size() < 8) return std::unexpected(ooxml_crypto::damaged_encryption());
  const std::uint32_t major = encryption_info[0] | encryption_info[1] << 8;
  const std::uint32_t minor = encryption_info[2] | encryption_info[3] << 8;
  if (major == 4 && minor == 4) return ooxml_crypto::agile(encryption_info, encrypted_package);
  if (major >= 2 && major <= 4 && minor == 2) return ooxml_crypto::standard(encryption_info, encrypted_package);
  // Extensible encryption (3.3, 4.3) names a provider of its own, which only its maker's program
  // has; another version is a form of the format this reader does not know.
  return std::unexpected(ooxml_crypto::unread_kind());
}

ImportResult<std::unique_ptr<WorkbookReader>> open_encrypted_ooxml(const core::mail::CompoundFile& file) {
  std::optional<std::vector<std::uint8_t>> info, package;
  if (const auto entries = file.entries("")) {
    for (const auto& entry : *entries) {
      if (!entry.stream) continue;
      if (core::value::same_ignoring_ascii_case(entry.name, "EncryptionInfo"))
        info = file.read("/" + entry.name, entry.size);
      else if (core::value::same_ignoring_ascii_case(entry.name, "EncryptedPackage"))
        package = file.read("/" + entry.name, entry.size);
    }
  }
  if (!info || !package) return std::unexpected(ooxml_crypto::needs_password());
  auto zip = decrypt_ooxml_package(*info, *package);
  if (!zip) return std::unexpected(std::move(zip.error()));
  // The zip reader opens a path: the workbook is handed over as a file held in memory only, which
  // the reader opens for itself, so this descriptor can close at once.
  ooxml_crypto::HeldFd held{memfd_create("workbook", MFD_CLOEXEC)};
  if (held.fd < 0 || !core::value::write_all(held.fd, *zip))
    return std::unexpected(broken_workbook("the workbook could not be read now: try again"));
  return open_xlsx("/proc/self/fd/" + std::to_string(held.fd));
}

}  // namespace velk::import
