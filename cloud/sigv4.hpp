// AWS Signature Version 4 for S3: encoding, canonical requests, the key derivation and hashes.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/expected.hpp"

namespace velk::cloud {

using Pairs = std::vector<std::pair<std::string, std::string>>;

struct Credentials {
  std::string access_key_id;
  std::string secret_access_key;
  std::optional<std::string> session_token;
};

struct RequestToSign {
  std::string method;
  std::string path;  // not yet encoded: "/key" or "/bucket/key"
  Pairs query;       // in the order given
  Pairs headers;     // lower-case names, in the order given
  std::string payload_hash;
};

struct SigningScope {
  std::string host;
  std::string region;
  std::string service = "s3";
  std::string amz_date;  // "20250731T170000Z"
};

struct SignedRequest {
  std::string canonical_request;
  std::string string_to_sign;
  std::string signature;
  Pairs headers;  // to send, "authorization" last
};

inline constexpr std::string_view empty_payload_hash =
    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// Unreserved bytes pass; every other byte becomes "%XX" (a space is %20, "/" is %2F).
std::string uri_encode(std::string_view text);
// Each "/"-separated segment encoded once; empty segments stay; "" gives "/".
std::string canonical_uri(std::string_view path);
// "name=value" pairs in the order given, encoded, joined with "&".
std::string query_text(const Pairs& query);

std::array<unsigned char, 32> hmac_sha256(std::string_view key, std::string_view data);
std::array<unsigned char, 32> signing_key(std::string_view secret, std::string_view date, std::string_view region,
                                          std::string_view service);
std::string hex_lower(const unsigned char* bytes, std::size_t size);

// Of a whole file, or of `length` bytes from `offset`; read through one 64 KiB buffer.
velk::Expected<std::string, std::string> file_sha256_hex(const std::filesystem::path& file);
velk::Expected<std::string, std::string> file_range_sha256_hex(const std::filesystem::path& file, std::uint64_t offset,
                                                               std::uint64_t length);

SignedRequest sign_request(const RequestToSign& request, const Credentials& credentials, const SigningScope& scope);

// The time in UTC as "YYYYMMDDTHHMMSSZ"; before 1970 counts as 1970.
std::string amz_date(std::int64_t seconds_since_1970);

}  // namespace velk::cloud
