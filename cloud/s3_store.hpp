// The off-machine store in S3-compatible object storage.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "cloud/http_client.hpp"
#include "cloud/offsite_settings.hpp"
#include "cloud/sigv4.hpp"
#include "core/backup/backup_settings.hpp"

namespace velk::cloud {

struct RetrySettings {
  std::chrono::milliseconds first_pause{1000};
  std::chrono::milliseconds longest_pause{20000};
  std::chrono::milliseconds time_limit{120000};
  int max_attempts = 4;
};

// What the store reads of the world: the clock for signing, the pause between attempts and the
// steady time a step's attempts are measured by.
struct StoreClock {
  std::function<std::int64_t()> seconds_since_1970;
  std::function<void(std::chrono::milliseconds)> pause;
  std::function<std::chrono::milliseconds()> steady;
};

// Codes that say the server is busy or had a passing fault, whatever the status they come with.
inline constexpr std::string_view passing_fault_codes[] = {
    "SlowDown",           "InternalError",      "RequestTimeout",           "RequestThrottled",
    "ServiceUnavailable", "ThrottledException", "RequestThrottledException"};

// Whether a refusal with this status and code is worth another attempt.
bool is_passing_fault(long status, std::string_view code);

struct StoreSizes {
  std::uint64_t single_put_limit = 64ull << 20;  // smaller files go up in one request
  std::uint64_t part_size = 16ull << 20;
};

// The tag that tells whose copy an object is, and the one that names the computer it came from.
inline constexpr std::string_view database_id_header = "x-amz-meta-velk-database-id";
inline constexpr std::string_view computer_header = "x-amz-meta-velk-computer";

// Builds the store; sends nothing. Its credentials never leave it.
std::shared_ptr<const core::backup::OffsiteStore> new_s3_store(const RemoteSettings& settings, StoreClock clock = {},
                                                               StoreSizes sizes = {}, RetrySettings retry = {});

// "bucket.host" or the host alone in path style; the Amazon host of the region without an endpoint.
std::string s3_host(const S3Config& config);

}  // namespace velk::cloud
