// Signing S3 requests with AWS Signature Version 4.
#include "cloud/sigv4.hpp"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <fmt/format.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <memory>

#include "core/db/digest.hpp"

namespace velk::cloud {
namespace {

constexpr std::string_view algorithm = "AWS4-HMAC-SHA256";
constexpr std::size_t chunk = 65536;

bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// Trimmed at both ends, runs of spaces inside made one; other white space stays.
std::string canonical_value(std::string_view value) {
  const auto first = value.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  value = value.substr(first, value.find_last_not_of(" \t\r\n") - first + 1);
  std::string out;
  for (const char c : value) {
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out += c;
  }
  return out;
}

struct DigestDeleter {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

std::string digest_hex(EVP_MD_CTX* ctx) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_DigestFinal_ex(ctx, out, &size);
  return hex_lower(out, size);
}

}  // namespace

std::string uri_encode(std::string_view text) {
  std::string out;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (unreserved(c)) {
      out += ch;
    } else {
      out += fmt::format("%{:02X}", c);
    }
  }
  return out;
}

std::string canonical_uri(std::string_view path) {
  if (path.empty()) return "/";
  std::string out;
  std::size_t start = 0;
  for (;;) {
    const auto slash = path.find('/', start);
    out += uri_encode(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) break;
    out += '/';
    start = slash + 1;
  }
  return out;
}

std::string query_text(const Pairs& query) {
  std::string out;
  for (const auto& [name, value] : query) {
    if (!out.empty()) out += '&';
    out += uri_encode(name) + "=" + uri_encode(value);
  }
  return out;
}

std::string hex_lower(const unsigned char* bytes, std::size_t size) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 0xF];
  }
  return out;
}

std::array<unsigned char, 32> hmac_sha256(std::string_view key, std::string_view data) {
  std::array<unsigned char, 32> out{};
  unsigned int size = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
       data.size(), out.data(), &size);
  return out;
}

std::array<unsigned char, 32> signing_key(std::string_view secret, std::string_view date, std::string_view region,
                                          std::string_view service) {
  const auto as_text = [](const std::array<unsigned char, 32>& k) {
    return std::string(reinterpret_cast<const char*>(k.data()), k.size());
  };
  auto key = hmac_sha256("AWS4" + std::string(secret), date);
  key = hmac_sha256(as_text(key), region);
  key = hmac_sha256(as_text(key), service);
  return hmac_sha256(as_text(key), "aws4_request");
}

velk::Expected<std::string, std::string> file_range_sha256_hex(const std::filesystem::path& file, std::uint64_t offset,
                                                               std::uint64_t length) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::unexpected(file.string() + " could not be opened");
  in.seekg(static_cast<std::streamoff>(offset));
  if (!in) return std::unexpected(file.string() + " could not be read");
  std::unique_ptr<EVP_MD_CTX, DigestDeleter> ctx(EVP_MD_CTX_new());
  EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr);
  std::vector<char> buffer(chunk);
  std::uint64_t read = 0;
  while (read < length) {
    in.read(buffer.data(), static_cast<std::streamsize>(std::min<std::uint64_t>(chunk, length - read)));
    const auto got = static_cast<std::uint64_t>(in.gcount());
    if (got == 0) break;
    EVP_DigestUpdate(ctx.get(), buffer.data(), got);
    read += got;
  }
  if (in.bad()) return std::unexpected(file.string() + " could not be read");
  if (read < length) {
    return std::unexpected(
        fmt::format("unexpected end of file: expected {} bytes at offset {} but found {}", length, offset, read));
  }
  return digest_hex(ctx.get());
}

velk::Expected<std::string, std::string> file_sha256_hex(const std::filesystem::path& file) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) return std::unexpected(file.string() + ": " + ec.message());
  return file_range_sha256_hex(file, 0, size);
}

SignedRequest sign_request(const RequestToSign& request, const Credentials& credentials, const SigningScope& scope) {
  Pairs headers{{"host", scope.host}, {"x-amz-date", scope.amz_date}};
  if (credentials.session_token) headers.emplace_back("x-amz-security-token", *credentials.session_token);
  headers.insert(headers.end(), request.headers.begin(), request.headers.end());

  Pairs sorted = headers;
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string canonical_headers;
  std::string signed_headers;
  for (const auto& [name, value] : sorted) {
    canonical_headers += name + ":" + canonical_value(value) + "\n";
    if (!signed_headers.empty()) signed_headers += ';';
    signed_headers += name;
  }
  Pairs query;
  for (const auto& [name, value] : request.query) query.emplace_back(uri_encode(name), uri_encode(value));
  std::sort(query.begin(), query.end());
  std::string canonical_query;
  for (const auto& [name, value] : query) {
    if (!canonical_query.empty()) canonical_query += '&';
    canonical_query += name + "=" + value;
  }

  SignedRequest signed_request;
  signed_request.canonical_request = request.method + "\n" + canonical_uri(request.path) + "\n" + canonical_query +
                                     "\n" + canonical_headers + "\n" + signed_headers + "\n" + request.payload_hash;
  const std::string date = scope.amz_date.substr(0, 8);
  const std::string credential_scope = date + "/" + scope.region + "/" + scope.service + "/aws4_request";
  signed_request.string_to_sign = std::string(algorithm) + "\n" + scope.amz_date + "\n" + credential_scope + "\n" +
                                  core::db::sha256_hex(signed_request.canonical_request);
  const auto key = signing_key(credentials.secret_access_key, date, scope.region, scope.service);
  const auto signature = hmac_sha256(std::string_view(reinterpret_cast<const char*>(key.data()), key.size()),
                                     signed_request.string_to_sign);
  signed_request.signature = hex_lower(signature.data(), signature.size());
  headers.emplace_back("authorization", fmt::format("{} Credential={}/{}, SignedHeaders={}, Signature={}", algorithm,
                                                    credentials.access_key_id, credential_scope, signed_headers,
                                                    signed_request.signature));
  signed_request.headers = std::move(headers);
  return signed_request;
}

std::string amz_date(std::int64_t seconds_since_1970) {
  const std::time_t t = seconds_since_1970 < 0 ? 0 : static_cast<std::time_t>(seconds_since_1970);
  std::tm utc{};
  gmtime_r(&t, &utc);
  return fmt::format("{:04}{:02}{:02}T{:02}{:02}{:02}Z", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour,
                     utc.tm_min, utc.tm_sec);
}

}  // namespace velk::cloud
