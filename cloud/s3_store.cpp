// Uploading, fetching, listing and deleting objects in S3-compatible storage, with retries.
#include "cloud/s3_store.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <thread>

#include "cloud/s3_xml.hpp"
#include "core/backup/snapshot_files.hpp"
#include "core/db/digest.hpp"
#include "core/db/file_ops.hpp"

namespace velk::cloud {
namespace {

struct Attempt {
  std::expected<HttpReply, std::string> reply;
  bool retry = false;  // a failure worth another attempt
};

class S3Store final : public core::OffsiteStore {
 public:
  S3Store(const RemoteSettings& settings, StoreClock clock, StoreSizes sizes, RetrySettings retry)
      : config_(settings.s3),
        credentials_{settings.access_key_id, settings.secret_access_key, settings.session_token},
        clock_(std::move(clock)),
        sizes_(sizes),
        retry_(retry) {
    if (!clock_.seconds_since_1970) {
      clock_.seconds_since_1970 = [] {
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
      };
    }
    if (!clock_.pause) clock_.pause = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
  }

  std::string describe() const override {
    return fmt::format("the bucket '{}' on {}", config_.bucket,
                       config_.endpoint.empty() ? "Amazon S3 in " + config_.region : config_.endpoint);
  }

  std::expected<void, std::string> upload(const std::string& key, const std::filesystem::path& file,
                                          std::string_view database_id) const override {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) return std::unexpected(file.string() + ": " + ec.message());
    Pairs tag;
    if (!database_id.empty()) tag.emplace_back(std::string(database_id_header), std::string(database_id));
    if (size < sizes_.single_put_limit) {
      auto hash = file_sha256_hex(file);
      if (!hash) return std::unexpected(hash.error());
      auto sent = exchange("uploading " + key, "PUT", key, {}, tag, *hash, [&](HttpRequest& r) {
        r.file_body = FileRegion{file, 0, size};
      });
      if (!sent) return std::unexpected(sent.error());
      return {};
    }
    return upload_in_parts(key, file, size, tag);
  }

  std::expected<void, std::string> download(const std::string& key,
                                            const std::filesystem::path& destination) const override {
    // The object goes into a partial file first, so a cut stream never leaves a copy that looks whole.
    std::filesystem::path partial = destination;
    partial += ".partial";
    auto fetched = exchange("fetching " + key, "GET", key, {}, {}, std::string(empty_payload_hash),
                            [&](HttpRequest& r) { r.body_to = partial; });
    std::error_code ec;
    if (!fetched) {
      std::filesystem::remove(partial, ec);
      return std::unexpected(fetched.error());
    }
    if (auto length = fetched->headers.find("content-length"); length != fetched->headers.end()) {
      if (std::to_string(core::file_size_or_zero(partial)) != length->second) {
        std::filesystem::remove(partial, ec);
        return std::unexpected(fmt::format("fetching {}: the stream was cut", key));
      }
    }
    (void)core::sync_file(partial);
    std::filesystem::rename(partial, destination, ec);
    if (ec) {
      std::filesystem::remove(partial, ec);
      return std::unexpected(destination.string() + ": " + ec.message());
    }
    return {};
  }

  std::expected<std::vector<core::StoredObject>, std::string> list(const std::string& prefix) const override {
    std::vector<core::StoredObject> all;
    std::optional<std::string> token;
    do {
      Pairs query{{"list-type", "2"}, {"max-keys", "1000"}};
      if (!prefix.empty()) query.emplace_back("prefix", prefix);
      if (token) query.emplace_back("continuation-token", *token);
      auto reply = exchange("listing the bucket", "GET", "", query, {}, std::string(empty_payload_hash), {});
      if (!reply) return std::unexpected(reply.error());
      auto page = read_list_page(reply->body);
      if (!page) return std::unexpected("listing the bucket: " + page.error());
      all.insert(all.end(), page->objects.begin(), page->objects.end());
      token = page->next_token;
    } while (token);
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
    return all;
  }

  std::expected<void, std::string> remove(const std::string& key) const override {
    auto done = exchange("deleting " + key, "DELETE", key, {}, {}, std::string(empty_payload_hash), {}, true);
    if (!done) return std::unexpected(done.error());
    return {};
  }

  std::expected<std::optional<std::string>, std::string> database_id_of(const std::string& key) const override {
    auto reply = exchange("reading " + key, "HEAD", key, {}, {}, std::string(empty_payload_hash), {}, true);
    if (!reply) return std::unexpected(reply.error());
    const auto found = reply->headers.find(std::string(database_id_header));
    if (found == reply->headers.end()) return std::optional<std::string>();
    return std::optional<std::string>(found->second);
  }

 private:
  std::string path_of(const std::string& key) const {
    return config_.path_style ? "/" + config_.bucket + "/" + key : "/" + key;
  }

  // One signed attempt; a fresh time for each.
  Attempt attempt(const std::string& method, const std::string& key, const Pairs& query, const Pairs& extra,
                  const std::string& payload_hash, const std::function<void(HttpRequest&)>& fill) const {
    RequestToSign to_sign{method, path_of(key), query, {{"x-amz-content-sha256", payload_hash}}, payload_hash};
    to_sign.headers.insert(to_sign.headers.end(), extra.begin(), extra.end());
    const SigningScope scope{s3_host(config_), config_.region, "s3", amz_date(clock_.seconds_since_1970())};
    HttpRequest request;
    request.method = method;
    request.url = (config_.insecure_http ? "http://" : "https://") + scope.host + canonical_uri(to_sign.path);
    if (!query.empty()) request.url += "?" + query_text(query);
    request.headers = sign_request(to_sign, credentials_, scope).headers;
    if (fill) fill(request);
    Attempt a{send_request(request, {})};
    if (!a.reply) {
      a.retry = true;
      return a;
    }
    a.retry = a.reply->status >= 500 || a.reply->status == 429;
    return a;
  }

  std::string status_error(const std::string& step, const HttpReply& reply) const {
    if (auto error = read_error_reply(reply.body)) {
      return fmt::format("{}: HTTP {} {}: {}", step, reply.status, error->code, error->message);
    }
    return fmt::format("{}: HTTP {}", step, reply.status);
  }

  // Attempts with growing pauses until a reply of 200 to 299 (and 404 where that means done),
  // the attempts run out or the time limit passes.
  std::expected<HttpReply, std::string> exchange(const std::string& step, const std::string& method,
                                                 const std::string& key, const Pairs& query, const Pairs& extra,
                                                 const std::string& payload_hash,
                                                 const std::function<void(HttpRequest&)>& fill,
                                                 bool missing_is_done = false) const {
    std::chrono::milliseconds pause = retry_.first_pause;
    std::chrono::milliseconds waited{0};
    std::string last;
    int attempts = 0;
    while (attempts < retry_.max_attempts) {
      ++attempts;
      Attempt a = attempt(method, key, query, extra, payload_hash, fill);
      if (a.reply) {
        const long status = a.reply->status;
        if ((status >= 200 && status < 300) || (missing_is_done && status == 404)) return std::move(*a.reply);
        last = status_error(step, *a.reply);
      } else {
        last = step + ": " + a.reply.error();
      }
      if (!a.retry || waited + pause > retry_.time_limit) break;
      if (attempts < retry_.max_attempts) {
        clock_.pause(pause);
        waited += pause;
        pause = std::min(pause * 2, retry_.longest_pause);
      }
    }
    if (attempts > 1) return std::unexpected(fmt::format("gave up {} after {} attempts: {}", step, attempts, last));
    return std::unexpected(last);
  }

  std::expected<void, std::string> upload_in_parts(const std::string& key, const std::filesystem::path& file,
                                                   std::uint64_t size, const Pairs& tag) const {
    auto created = exchange("starting the upload of " + key, "POST", key, {{"uploads", ""}}, tag,
                            std::string(empty_payload_hash), {});
    if (!created) return std::unexpected(created.error());
    auto id = read_upload_id(created->body);
    if (!id) return std::unexpected("starting the upload of " + key + ": " + id.error());
    const auto abandon = [&](const std::string& why) -> std::expected<void, std::string> {
      (void)exchange("abandoning the upload of " + key, "DELETE", key, {{"uploadId", *id}}, {},
                     std::string(empty_payload_hash), {}, true);
      return std::unexpected(why);
    };
    std::vector<std::pair<int, std::string>> parts;
    for (std::uint64_t offset = 0; offset < size; offset += sizes_.part_size) {
      const int number = static_cast<int>(parts.size()) + 1;
      const std::uint64_t length = std::min(sizes_.part_size, size - offset);
      auto hash = file_range_sha256_hex(file, offset, length);
      if (!hash) return abandon(hash.error());
      const std::string step = fmt::format("uploading part {} of {}", number, key);
      auto sent = exchange(step, "PUT", key, {{"partNumber", std::to_string(number)}, {"uploadId", *id}}, {}, *hash,
                           [&](HttpRequest& r) { r.file_body = FileRegion{file, offset, length}; });
      if (!sent) return abandon(sent.error());
      const auto etag = sent->headers.find("etag");
      if (etag == sent->headers.end() || etag->second.empty()) return abandon(step + ": the reply gave no ETag");
      parts.emplace_back(number, etag->second);
    }
    const std::string document = completion_document(parts);
    const std::string step = "completing the upload of " + key;
    auto completed = exchange(step, "POST", key, {{"uploadId", *id}}, {}, core::sha256_hex(document),
                              [&](HttpRequest& r) { r.text_body = document; });
    if (!completed) return abandon(completed.error());
    // S3 may report a failed completion inside a reply of 200.
    if (auto error = read_error_reply(completed->body)) {
      return abandon(fmt::format("{}: {}: {}", step, error->code, error->message));
    }
    return {};
  }

  S3Config config_;
  Credentials credentials_;
  StoreClock clock_;
  StoreSizes sizes_;
  RetrySettings retry_;
};

}  // namespace

std::string s3_host(const S3Config& config) {
  const std::string base =
      config.endpoint.empty() ? fmt::format("s3.{}.amazonaws.com", config.region) : config.endpoint;
  return config.path_style ? base : config.bucket + "." + base;
}

std::shared_ptr<const core::OffsiteStore> new_s3_store(const RemoteSettings& settings, StoreClock clock,
                                                       StoreSizes sizes, RetrySettings retry) {
  return std::make_shared<S3Store>(settings, std::move(clock), sizes, retry);
}

}  // namespace velk::cloud
