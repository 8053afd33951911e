// The encryption of an older Excel workbook's stream, opened with Excel's built-in password, in
// its three forms. RC4 CryptoAPI keys each 1,024-byte block with SHA-1 of the salted password's
// hash and the block's number; Office 97's RC4 with MD5 of a base made with MD5 from the password
// and the salt, and the block's number. The stream is XORed with RC4's key stream of its block at
// each byte's offset, the bytes stored in the clear taking their place in the key stream all the
// same. XOR obfuscation, the oldest, turns each byte of a record's body with an array of 16 bytes
// made from the password, from the byte's offset and its record's size.
#include "import/sheet/xls_decrypt.hpp"

#include <openssl/evp.h>
#include <fmt/format.h>
#include <openssl/provider.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "import/sheet/workbook_reader.hpp"

namespace velk::import::xls {
namespace {

constexpr std::uint16_t bof_record = 0x0809;
constexpr std::uint16_t file_pass_record = 0x002F;
constexpr std::uint16_t bound_sheet_record = 0x0085;
constexpr std::uint16_t eof_record = 0x000A;
constexpr std::size_t block_bytes = 1024;

// Records the format stores in the clear in an encrypted stream.
bool stored_in_clear(std::uint16_t type) {
  switch (type) {
    case bof_record:
    case file_pass_record:
    case 0x0194:  // UsrExcl
    case 0x0195:  // FileLock
    case 0x00E1:  // InterfaceHdr
    case 0x0196:  // RRDInfo
    case 0x0138:  // RRDHead
      return true;
    default: return false;
  }
}

std::uint16_t u16_at(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1])
                                                                               << 8);
}
std::uint32_t u32_at(std::string_view bytes, std::size_t at) {
  return std::uint32_t{u16_at(bytes, at)} | std::uint32_t{u16_at(bytes, at + 2)} << 16;
}

// The digest of `bytes` by SHA-1 (20 bytes) or MD5 (16); empty when it cannot be made.
std::string digest(std::string_view bytes, const EVP_MD* kind) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
  unsigned int size = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), out.data(), &size, kind, nullptr) != 1) return {};
  return std::string(reinterpret_cast<const char*>(out.data()), size);
}

// What the FILEPASS record gives for either form of RC4.
struct Rc4Pass {
  bool office_97 = false;     // version 1.1, with MD5; otherwise CryptoAPI, with SHA-1
  std::string salt;           // 16 bytes
  std::string verifier;       // 16 bytes, encrypted
  std::string verifier_hash;  // 20 bytes for SHA-1, 16 for MD5, encrypted
  std::size_t key_bytes = 16;
};

// A CryptoAPI header names a cipher and a hash the reader has no way to open, or none.
std::optional<std::string> unread_crypto_api(std::string_view body) {
  if (body.size() < 14 + 20 || u16_at(body, 0) != 1) return std::nullopt;
  const std::uint16_t major = u16_at(body, 2), minor = u16_at(body, 4);
  if (major < 2 || major > 4 || minor != 2) return std::nullopt;
  const std::size_t header = 14;
  // 0 is the provider's own, which for these files is RC4 and SHA-1.
  const std::uint32_t algorithm = u32_at(body, header + 8), hash = u32_at(body, header + 12);
  if (algorithm != 0 && algorithm != 0x6801) return crypto_api_name(algorithm);
  if (hash != 0 && hash != 0x8004) return crypto_api_name(hash);
  return std::nullopt;
}

std::optional<Rc4Pass> read_file_pass(std::string_view body) {
  // The kind (1: RC4), then the version: 1.1 is Office 97's RC4, with the salt, the verifier and
  // its hash straight after it.
  if (body.size() < 6 || u16_at(body, 0) != 1) return std::nullopt;
  const std::uint16_t major = u16_at(body, 2), minor = u16_at(body, 4);
  if (major == 1 && minor == 1) {
    if (body.size() < 6 + 48) return std::nullopt;
    Rc4Pass out;
    out.office_97 = true;
    out.salt = std::string(body.substr(6, 16));
    out.verifier = std::string(body.substr(22, 16));
    out.verifier_hash = std::string(body.substr(38, 16));
    return out;
  }
  // Versions 2, 3 or 4 with 2 are CryptoAPI: flags and the header's size, the header, the verifier.
  if (body.size() < 14 || major < 2 || major > 4 || minor != 2) return std::nullopt;
  const std::uint32_t header_size = u32_at(body, 10);
  const std::size_t header = 14;
  if (header_size < 32 || header_size > body.size() - header) return std::nullopt;
  std::uint32_t key_bits = u32_at(body, header + 16);
  if (key_bits == 0) key_bits = 40;
  if (key_bits < 40 || key_bits > 128 || key_bits % 8 != 0) return std::nullopt;
  const std::size_t verifier = header + header_size;
  if (body.size() - verifier < 4 + 16 + 16 + 4 + 20 || u32_at(body, verifier) != 16 ||
      u32_at(body, verifier + 36) != 20)
    return std::nullopt;
  Rc4Pass out;
  out.salt = std::string(body.substr(verifier + 4, 16));
  out.verifier = std::string(body.substr(verifier + 20, 16));
  out.verifier_hash = std::string(body.substr(verifier + 40, 20));
  out.key_bytes = key_bits / 8;
  return out;
}

struct LibraryFree {
  void operator()(OSSL_LIB_CTX* c) const { OSSL_LIB_CTX_free(c); }
};
struct ProviderFree {
  void operator()(OSSL_PROVIDER* p) const { OSSL_PROVIDER_unload(p); }
};
struct CipherFree {
  void operator()(EVP_CIPHER* c) const { EVP_CIPHER_free(c); }
};
struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

// RC4 comes from OpenSSL's legacy provider, loaded into a library context of this reading's own
// so that nothing else in the program sees the old ciphers.
class BlockKeys {
 public:
  BlockKeys(const Rc4Pass& crypto, std::u16string_view password)
      : hash_(crypto.office_97 ? EVP_md5() : EVP_sha1()), key_bytes_(crypto.key_bytes) {
    std::string text;
    for (const char16_t c : password) {
      text += static_cast<char>(c & 0xFF);
      text += static_cast<char>(c >> 8);
    }
    if (crypto.office_97) {
      // The password's MD5 cut to 5 bytes before the salt, 16 times over, hashed and cut again.
      std::string repeated;
      const std::string cut = digest(text, hash_).substr(0, 5);
      for (int i = 0; i < 16; ++i) repeated += cut + crypto.salt;
      base_ = digest(repeated, hash_).substr(0, 5);
    } else {
      base_ = digest(crypto.salt + text, hash_);
    }
    library_.reset(OSSL_LIB_CTX_new());
    if (library_) provider_.reset(OSSL_PROVIDER_load(library_.get(), "legacy"));
    if (provider_) cipher_.reset(EVP_CIPHER_fetch(library_.get(), "RC4", nullptr));
    context_.reset(EVP_CIPHER_CTX_new());
  }
  bool usable() const { return cipher_ && context_ && base_.size() >= 5; }
  const EVP_MD* hash() const { return hash_; }

  // The first `count` bytes of the key stream of block `block`.
  bool key_stream(std::uint32_t block, unsigned char* out, std::size_t count) {
    std::string input = base_;
    for (int i = 0; i < 4; ++i) input += static_cast<char>((block >> (8 * i)) & 0xFF);
    const std::string final_hash = digest(input, hash_);
    if (final_hash.size() < key_bytes_) return false;
    // A 40-bit key is used as 128 bits, the rest zeros.
    std::array<unsigned char, 16> key{};
    std::memcpy(key.data(), final_hash.data(), key_bytes_);
    const int key_length = key_bytes_ == 5 ? 16 : static_cast<int>(key_bytes_);
    if (EVP_CipherInit_ex2(context_.get(), cipher_.get(), nullptr, nullptr, 1, nullptr) != 1 ||
        EVP_CIPHER_CTX_set_key_length(context_.get(), key_length) != 1 ||
        EVP_CipherInit_ex2(context_.get(), nullptr, key.data(), nullptr, 1, nullptr) != 1)
      return false;
    std::vector<unsigned char> zeros(count, 0);
    int made = 0;
    return EVP_CipherUpdate(context_.get(), out, &made, zeros.data(), static_cast<int>(count)) == 1 &&
           static_cast<std::size_t>(made) == count;
  }

 private:
  const EVP_MD* hash_;
  std::size_t key_bytes_;
  std::string base_;
  std::unique_ptr<OSSL_LIB_CTX, LibraryFree> library_;
  std::unique_ptr<OSSL_PROVIDER, ProviderFree> provider_;
  std::unique_ptr<EVP_CIPHER, CipherFree> cipher_;
  std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context_;
};

ImportError needs_password() { return broken_workbook("the workbook is protected by a password"); }

// XOR obfuscation's key, verifier and array, made from a password of 1 to 15 bytes as the format
// documents them (its method 1, the one workbooks use).
constexpr std::array<std::uint8_t, 15> xor_pad{0xBB, 0xFF, 0xFF, 0xBA, 0xFF, 0xFF, 0xB9, 0x80,
                                               0x00, 0xBE, 0x0F, 0x00, 0xBF, 0x0F, 0x00};
constexpr std::array<std::uint16_t, 15> xor_initial_code{0xE1F0, 0x1D0F, 0xCC9C, 0x84C0, 0x110C, 0x0E10, 0xF1CE, 0x313E,
                                                         0x1872, 0xE139, 0xD40F, 0x84F9, 0x280C, 0xA96A, 0x4EC3};
constexpr std::array<std::uint16_t, 105> xor_matrix{
    0xAEFC, 0x4DD9, 0x9BB2, 0x2745, 0x4E8A, 0x9D14, 0x2A09, 0x7B61, 0xF6C2, 0xFDA5, 0xEB6B, 0xC6F7, 0x9DCF, 0x2BBF,
    0x4563, 0x8AC6, 0x05AD, 0x0B5A, 0x16B4, 0x2D68, 0x5AD0, 0x0375, 0x06EA, 0x0DD4, 0x1BA8, 0x3750, 0x6EA0, 0xDD40,
    0xD849, 0xA0B3, 0x5147, 0xA28E, 0x553D, 0xAA7A, 0x44D5, 0x6F45, 0xDE8A, 0xAD35, 0x4A4B, 0x9496, 0x390D, 0x721A,
    0xEB23, 0xC667, 0x9CEF, 0x29FF, 0x53FE, 0xA7FC, 0x5FD9, 0x47D3, 0x8FA6, 0x0F6D, 0x1EDA, 0x3DB4, 0x7B68, 0xF6D0,
    0xB861, 0x60E3, 0xC1C6, 0x93AD, 0x377B, 0x6EF6, 0xDDEC, 0x45A0, 0x8B40, 0x06A1, 0x0D42, 0x1A84, 0x3508, 0x6A10,
    0xAA51, 0x4483, 0x8906, 0x022D, 0x045A, 0x08B4, 0x1168, 0x76B4, 0xED68, 0xCAF1, 0x85C3, 0x1BA7, 0x374E, 0x6E9C,
    0x3730, 0x6E60, 0xDCC0, 0xA9A1, 0x4363, 0x86C6, 0x1DAD, 0x3331, 0x6662, 0xCCC4, 0x89A9, 0x0373, 0x06E6, 0x0DCC,
    0x1021, 0x2042, 0x4084, 0x8108, 0x1231, 0x2462, 0x48C4};

std::uint16_t xor_key(std::string_view password) {
  std::uint16_t key = xor_initial_code[password.size() - 1];
  std::size_t element = xor_matrix.size() - 1;
  for (auto c = password.rbegin(); c != password.rend(); ++c) {
    auto byte = static_cast<std::uint8_t>(*c);
    for (int bit = 0; bit < 7; ++bit, --element) {
      if (byte & 0x40) key ^= xor_matrix[element];
      byte = static_cast<std::uint8_t>(byte << 1);
    }
  }
  return key;
}

std::uint16_t xor_verifier(std::string_view password) {
  std::uint16_t verifier = 0;
  const auto step = [&](std::uint8_t byte) {
    verifier = static_cast<std::uint16_t>((((verifier & 0x4000) ? 1 : 0) | ((verifier << 1) & 0x7FFF)) ^ byte);
  };
  for (auto c = password.rbegin(); c != password.rend(); ++c) step(static_cast<std::uint8_t>(*c));
  step(static_cast<std::uint8_t>(password.size()));
  return verifier ^ 0xCE4B;
}

std::array<std::uint8_t, 16> xor_array(std::string_view password) {
  const std::uint16_t key = xor_key(password);
  const auto high = static_cast<std::uint8_t>(key >> 8), low = static_cast<std::uint8_t>(key & 0xFF);
  const auto xor_ror = [](std::uint8_t a, std::uint8_t b) {
    const auto x = static_cast<std::uint8_t>(a ^ b);
    return static_cast<std::uint8_t>((x >> 1) | (x << 7));
  };
  const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(password[i]); };
  std::array<std::uint8_t, 16> out{};
  std::size_t index = password.size();
  if (index % 2 == 1) {
    out[index] = xor_ror(xor_pad[0], high);
    --index;
    out[index] = xor_ror(at(password.size() - 1), low);
  }
  while (index > 0) {
    --index;
    out[index] = xor_ror(at(index), high);
    --index;
    out[index] = xor_ror(at(index), low);
  }
  index = 15;
  for (std::size_t pad = 15 - password.size(); pad > 0;) {
    out[index--] = xor_ror(xor_pad[pad--], high);
    out[index--] = xor_ror(xor_pad[pad--], low);
  }
  return out;
}

// The records of the stream, each body turned by `turn(from, to, record size)` but for the
// records and the field the format stores in the clear.
template <typename Turn>
bool turn_records(std::string& stream, Turn&& turn) {
  for (std::size_t at = 0; at + 4 <= stream.size();) {
    const std::uint16_t type = u16_at(stream, at);
    const std::size_t declared = u16_at(stream, at + 2);
    const std::size_t size = std::min<std::size_t>(declared, stream.size() - at - 4);
    const std::size_t body = at + 4;
    // A sheet's place in the stream is kept in the clear so a reader can find it.
    const std::size_t clear = type == bound_sheet_record ? std::min<std::size_t>(4, size) : 0;
    if (!stored_in_clear(type) && !turn(body + clear, body + size, declared)) return false;
    at = body + size;
  }
  return true;
}

// Opens a stream obfuscated with XOR when the FILEPASS's key and verifier are the built-in
// password's.
ImportResult<Encryption> open_xor(std::string& stream, std::uint16_t key, std::uint16_t verifier) {
  const std::string password(built_in_password.begin(), built_in_password.end());
  if (xor_key(password) != key || xor_verifier(password) != verifier) return std::unexpected(needs_password());
  const std::array<std::uint8_t, 16> array = xor_array(password);
  turn_records(stream, [&](std::size_t from, std::size_t to, std::size_t size) {
    for (std::size_t p = from; p < to; ++p) {
      const auto x = static_cast<std::uint8_t>(static_cast<std::uint8_t>(stream[p]) ^ array[(p + size) % 16]);
      stream[p] = static_cast<char>(static_cast<std::uint8_t>((x >> 5) | (x << 3)));
    }
    return true;
  });
  return Encryption::opened;
}

}  // namespace

ImportError unread_cipher(std::string_view cipher) {
  // The name comes from the file: only a short name of letters, digits and dashes is repeated.
  const bool plain = !cipher.empty() && cipher.size() <= 32 && std::all_of(cipher.begin(), cipher.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
  return stopping(words::workbook_cipher(plain ? cipher : std::string_view()));
}

std::string crypto_api_name(std::uint32_t id) {
  switch (id) {
    case 0x6601: return "DES";
    case 0x6602: return "RC2";
    case 0x6603: return "3DES";
    case 0x6604: return "DESX";
    case 0x6609: return "3DES-112";
    case 0x660E: return "AES-128";
    case 0x660F: return "AES-192";
    case 0x6610: return "AES-256";
    case 0x6801: return "RC4";
    case 0x8001: return "MD2";
    case 0x8002: return "MD4";
    case 0x8003: return "MD5";
    case 0x8004: return "SHA-1";
    default: return "0x" + fmt::format("{:04X}", id);
  }
}

ImportResult<Encryption> open_built_in_encryption(std::string& stream) {
  // The FILEPASS record comes among the globals, before their EOF.
  std::optional<std::string_view> file_pass;
  for (std::size_t at = 0; at + 4 <= stream.size();) {
    const std::uint16_t type = u16_at(stream, at);
    const std::size_t size = u16_at(stream, at + 2);
    if (size > stream.size() - at - 4) break;
    if (type == file_pass_record) {
      file_pass = std::string_view(stream).substr(at + 4, size);
      break;
    }
    if (type == eof_record) break;
    at += 4 + size;
  }
  if (!file_pass) return Encryption::none;
  // Excel 5's FILEPASS is XOR's key and verifier alone; from Excel 97 on, its kind comes first (0
  // for XOR, 1 for RC4).
  const bool biff5 = stream.size() >= 6 && u16_at(stream, 0) == bof_record && u16_at(stream, 4) < 0x0600;
  if (biff5) {
    if (file_pass->size() < 4) return std::unexpected(needs_password());
    return open_xor(stream, u16_at(*file_pass, 0), u16_at(*file_pass, 2));
  }
  if (file_pass->size() >= 6 && u16_at(*file_pass, 0) == 0)
    return open_xor(stream, u16_at(*file_pass, 2), u16_at(*file_pass, 4));
  if (const auto cipher = unread_crypto_api(*file_pass)) return std::unexpected(unread_cipher(*cipher));
  const auto crypto = read_file_pass(*file_pass);
  if (!crypto) return std::unexpected(needs_password());
  BlockKeys keys(*crypto, built_in_password);
  if (!keys.usable()) return std::unexpected(needs_password());

  // The verifier and its hash, one run of block 0's key stream: the password opens the file when
  // the hash is the verifier's SHA-1.
  std::string verifier = crypto->verifier, hash = crypto->verifier_hash;
  std::array<unsigned char, 36> check{};
  if (!keys.key_stream(0, check.data(), verifier.size() + hash.size())) return std::unexpected(needs_password());
  for (std::size_t i = 0; i < verifier.size(); ++i) verifier[i] = static_cast<char>(verifier[i] ^ check[i]);
  for (std::size_t i = 0; i < hash.size(); ++i) hash[i] = static_cast<char>(hash[i] ^ check[verifier.size() + i]);
  if (digest(verifier, keys.hash()) != hash) return std::unexpected(needs_password());

  std::array<unsigned char, block_bytes> key_stream{};
  std::optional<std::uint32_t> keyed_block;
  const auto decrypt = [&](std::size_t from, std::size_t to) {
    for (std::size_t p = from; p < to; ++p) {
      const auto block = static_cast<std::uint32_t>(p / block_bytes);
      if (keyed_block != block) {
        if (!keys.key_stream(block, key_stream.data(), key_stream.size())) return false;
        keyed_block = block;
      }
      stream[p] = static_cast<char>(stream[p] ^ key_stream[p % block_bytes]);
    }
    return true;
  };
  if (!turn_records(stream, [&](std::size_t from, std::size_t to, std::size_t) { return decrypt(from, to); }))
    return std::unexpected(needs_password());
  return Encryption::opened;
}

}  // namespace velk::import::xls
