// Uploading, fetching, listing and deleting objects in S3-compatible storage, with retries.
#include "cloud/s3_store.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <thread>

#include "cloud/s3_xml.hpp"
#include "core/backup/offsite_copies.hpp"
#include "core/backup/snapshot_files.hpp"
#include "core/db/digest.hpp"
#include "core/db/files/file_ops.hpp"
#include "core/expected.hpp"

namespace velk::cloud {
namespace {

// A step's failure as its text, and whether another attempt may mend it.
struct Failure {
  std::string text;
  bool retry = false;
};

template <class T>
using Step = velk::Expected<T, Failure>;

Failure transport(std::string text) { return Failure{std::move(text), true}; }
Failure final_failure(std::string text) { return Failure{std::move(text), false}; }
Failure unreadable(std::string_view why) {
  return final_failure(fmt::format("the reply from the server was not something this understands: {}", why));
}

// "503 from uploading k: SlowDown — Please reduce your request rate."
Failure status_failure(const std::string& step, long status, std::string code, const std::string& message) {
  const bool retry = is_passing_fault(status, code);
  if (code.empty()) code = "the server gave no reason";
  return Failure{fmt::format("{} from {}: {}{}", status, step, code, message.empty() ? "" : " — " + message), retry};
}

Failure status_failure(const std::string& step, const HttpReply& reply) {
  ReplyErrorFields error = reply_error_fields(reply.body);
  return status_failure(step, reply.status, error.code.value_or(""), error.message.value_or(""));
}

bool succeeded(const HttpReply& reply) { return reply.status >= 200 && reply.status < 300; }

// The destination with its extension replaced: backup.vlk is fetched into backup.partial.
std::filesystem::path partial_path(const std::filesystem::path& destination) {
  std::filesystem::path partial = destination;
  partial.replace_extension(".partial");
  return partial;
}

// An ETag is taken when it is printable ASCII and tabs only.
std::optional<std::string> etag_of(const HttpReply& reply) {
  const auto found = reply.headers.find("etag");
  if (found == reply.headers.end()) return std::nullopt;
  for (const unsigned char c : found->second) {
    if (c != '\t' && (c < 0x20 || c > 0x7E)) return std::nullopt;
  }
  return found->second;
}

class S3Store final : public core::backup::OffsiteStore {
 public:
  S3Store(const RemoteSettings& settings, StoreClock clock, StoreSizes sizes, RetrySettings retry)
      : config_(settings.s3),
        credentials_{settings.access_key_id, settings.secret_access_key, settings.session_token},
        clock_(std::move(clock)),
        sizes_(sizes),
        retry_(retry) {
    if (!clock_.seconds_since_1970) {
      clock_.seconds_since_1970 = [] {
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
      };
    }
    if (!clock_.pause) clock_.pause = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
    if (!clock_.steady) {
      clock_.steady = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
      };
    }
  }

  std::string describe() const override {
    return fmt::format("the bucket '{}' on {}", config_.bucket,
                       config_.endpoint.empty() ? "Amazon S3 in " + config_.region : config_.endpoint);
  }

  velk::Expected<void, std::string> upload(const std::string& key, const std::filesystem::path& file,
                                           const core::backup::CopyTags& tags) const override {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) return std::unexpected(file.string() + ": " + ec.message());
    Pairs tag;
    if (tags.database_id && !tags.database_id->empty())
      tag.emplace_back(std::string(database_id_header), *tags.database_id);
    if (tags.computer && !tags.computer->empty()) tag.emplace_back(std::string(computer_header), *tags.computer);
    if (size >= sizes_.single_put_limit) return text_of(upload_in_parts(key, file, size, tag));
    const std::string step = "uploading " + key;
    return text_of(retried<HttpReply>(step, [&]() -> Step<HttpReply> {
      auto hash = file_sha256_hex(file);
      if (!hash) return std::unexpected(final_failure(hash.error()));
      return checked(step, send(step, "PUT", key, {}, tag, *hash,
                                [&](HttpRequest& r) { r.file_body = FileRegion{file, 0, size}; }));
    }));
  }

  velk::Expected<void, std::string> download(const std::string& key,
                                             const std::filesystem::path& destination) const override {
    // The object goes into a partial file first, so a cut stream never leaves a copy that looks whole.
    const std::filesystem::path partial = partial_path(destination);
    const std::string step = "downloading " + key;
    std::error_code ec;
    auto fetched = retried<HttpReply>(step, [&]() -> Step<HttpReply> {
      std::filesystem::remove(partial, ec);
      auto reply =
          send(step, "GET", key, {}, {}, std::string(empty_payload_hash), [&](HttpRequest& r) { r.body_to = partial; });
      // The file exists only once a successful reply began: a break in its stream is not tried again.
      if (!reply && std::filesystem::exists(partial, ec)) return std::unexpected(final_failure(reply.error().text));
      return checked(step, std::move(reply));
    });
    if (fetched) {
      if (auto length = fetched->headers.find("content-length"); length != fetched->headers.end()) {
        if (std::to_string(core::backup::file_size_or_zero(partial)) != length->second) {
          fetched = std::unexpected(final_failure(step + ": the stream was cut"));
        }
      }
    }
    if (fetched) {
      // A copy of a snapshot, read-only as the snapshot was, and whole under its name. Its folder's
      // flush is best effort: a name a power cut takes away only means the copy is fetched again.
      auto placed = core::db::make_read_only(partial);
      if (placed)
        placed = core::db::put_in_place(partial, destination, core::db::TakingName::replacing,
                                        core::db::FolderFlush::best_effort);
      if (!placed) fetched = std::unexpected(final_failure(destination.string() + ": " + placed.error()));
    }
    if (!fetched) {
      std::filesystem::remove(partial, ec);
      return std::unexpected(fetched.error().text);
    }
    return {};
  }

  velk::Expected<std::vector<core::backup::StoredObject>, std::string> list(const std::string& prefix) const override {
    auto all = list_objects(prefix);
    if (!all) return std::unexpected(all.error().text);
    return std::move(*all);
  }

  velk::Expected<void, std::string> remove(const std::string& key) const override {
    const std::string step = "deleting " + key;
    return text_of(retried<HttpReply>(step, [&] {
      return checked(step, send(step, "DELETE", key, {}, {}, std::string(empty_payload_hash), {}), true);
    }));
  }

  velk::Expected<core::backup::CopyTags, std::string> tags_of(const std::string& key) const override {
    const std::string step = "reading " + key;
    auto reply = retried<HttpReply>(step, [&] {
      return checked(step, send(step, "HEAD", key, {}, {}, std::string(empty_payload_hash), {}), true);
    });
    if (!reply) return std::unexpected(reply.error().text);
    core::backup::CopyTags tags;
    // The id is compared whole, as it came; the computer's name is only shown, so it is kept to
    // what a header and the page may safely carry.
    if (const auto found = reply->headers.find(std::string(database_id_header)); found != reply->headers.end())
      tags.database_id = found->second;
    if (const auto found = reply->headers.find(std::string(computer_header)); found != reply->headers.end())
      tags.computer = core::backup::tag_text(found->second);
    return tags;
  }

 private:
  std::string path_of(const std::string& key) const {
    return config_.path_style ? "/" + config_.bucket + "/" + key : "/" + key;
  }

  template <class T>
  static velk::Expected<void, std::string> text_of(const Step<T>& done) {
    if (!done) return std::unexpected(done.error().text);
    return {};
  }

  // One signed request; a fresh time for each. A failure to send or receive names the step.
  Step<HttpReply> send(const std::string& step, const std::string& method, const std::string& key, const Pairs& query,
                       const Pairs& extra, const std::string& payload_hash,
                       const std::function<void(HttpRequest&)>& fill) const {
    RequestToSign to_sign{method, path_of(key), query, {{"x-amz-content-sha256", payload_hash}}, payload_hash};
    to_sign.headers.insert(to_sign.headers.end(), extra.begin(), extra.end());
    const SigningScope scope{s3_host(config_), config_.region, "s3", amz_date(clock_.seconds_since_1970())};
    HttpRequest request;
    request.method = method;
    request.url = (config_.insecure_http ? "http://" : "https://") + scope.host + canonical_uri(to_sign.path);
    if (!query.empty()) request.url += "?" + query_text(query);
    request.headers = sign_request(to_sign, credentials_, scope).headers;
    if (fill) fill(request);
    auto reply = agent_.send(request);
    if (!reply) return std::unexpected(transport(step + ": " + reply.error()));
    return std::move(*reply);
  }

  // A reply of 200 to 299 (or 404 where that means done) passes; any other is the refusal it holds.
  static Step<HttpReply> checked(const std::string& step, Step<HttpReply> reply, bool missing_is_done = false) {
    if (!reply) return reply;
    if (succeeded(*reply) || (missing_is_done && reply->status == 404)) return reply;
    return std::unexpected(status_failure(step, *reply));
  }

  // Attempts with pauses doubling from the first, until one succeeds, a failure is not worth
  // another, the attempts run out or the next pause would take the step past its time limit.
  template <class T, class Attempt>
  Step<T> retried(const std::string& step, const Attempt& attempt) const {
    const std::chrono::milliseconds began = clock_.steady();
    for (int attempts = 1;; ++attempts) {
      Step<T> done = attempt();
      if (done) return done;
      const auto give_up = [&] {
        if (attempts == 1) return done.error();
        return final_failure(fmt::format("gave up {} after {} attempts: {}", step, attempts, done.error().text));
      };
      if (!done.error().retry || attempts >= retry_.max_attempts) return std::unexpected(give_up());
      const std::chrono::milliseconds pause =
          std::min(retry_.first_pause * (std::int64_t{1} << std::min(attempts - 1, 32)), retry_.longest_pause);
      if (clock_.steady() - began + pause > retry_.time_limit) return std::unexpected(give_up());
      clock_.pause(pause);
    }
  }

  Step<std::vector<core::backup::StoredObject>> list_objects(const std::string& prefix) const {
    std::vector<core::backup::StoredObject> all;
    std::optional<std::string> token;
    const std::string step = "listing the bucket";
    do {
      Pairs query{{"list-type", "2"}, {"max-keys", "1000"}};
      if (!prefix.empty()) query.emplace_back("prefix", prefix);
      if (token) query.emplace_back("continuation-token", *token);
      auto page = retried<BucketPage>(step, [&]() -> Step<BucketPage> {
        auto reply = checked(step, send(step, "GET", "", query, {}, std::string(empty_payload_hash), {}));
        if (!reply) return std::unexpected(reply.error());
        auto read = read_bucket_listing(reply->body);
        if (!read) return std::unexpected(unreadable(read.error()));
        return std::move(*read);
      });
      if (!page) return std::unexpected(page.error());
      all.insert(all.end(), page->objects.begin(), page->objects.end());
      token = page->next_token;
      // An empty token would only ask for the first page again.
    } while (token && !token->empty());
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
    return all;
  }

  // Abandoning keeps the error that ended the upload; when even that fails, the text says parts
  // may be left and names the upload.
  Step<void> abandon(const std::string& key, const std::string& id, Failure why) const {
    const std::string step = "abandoning the upload of " + key;
    auto done = retried<HttpReply>(step, [&] {
      return checked(step, send(step, "DELETE", key, {{"uploadId", id}}, {}, std::string(empty_payload_hash), {}),
                     true);
    });
    if (done) return std::unexpected(std::move(why));
    return std::unexpected(transport(fmt::format(
        "{} — and the incomplete upload could not be cleaned up ({}), so its parts may still be stored: upload id {}",
        why.text, done.error().text, id)));
  }

  Step<void> upload_in_parts(const std::string& key, const std::filesystem::path& file, std::uint64_t size,
                             const Pairs& tag) const {
    const std::string start = "starting a multipart upload of " + key;
    auto id = retried<std::string>(start, [&]() -> Step<std::string> {
      auto reply =
          checked(start, send(start, "POST", key, {{"uploads", ""}}, tag, std::string(empty_payload_hash), {}));
      if (!reply) return std::unexpected(reply.error());
      auto read = read_upload_id(reply->body);
      if (!read) return std::unexpected(unreadable(read.error()));
      return std::move(*read);
    });
    if (!id) return std::unexpected(id.error());
    // No upload may have more than 10,000 parts.
    const std::uint64_t part_length = std::max({std::uint64_t{5242880}, sizes_.part_size, (size + 9999) / 10000});
    std::vector<UploadedPart> parts;
    for (std::uint64_t offset = 0; offset < size; offset += part_length) {
      const auto number = static_cast<std::uint32_t>(parts.size()) + 1;
      const std::uint64_t length = std::min(part_length, size - offset);
      const std::string step = fmt::format("uploading part {} of {}", number, key);
      auto etag = retried<std::string>(step, [&]() -> Step<std::string> {
        auto hash = file_range_sha256_hex(file, offset, length);
        if (!hash) return std::unexpected(final_failure(hash.error()));
        auto reply =
            checked(step, send(step, "PUT", key, {{"partNumber", std::to_string(number)}, {"uploadId", *id}}, {}, *hash,
                               [&](HttpRequest& r) { r.file_body = FileRegion{file, offset, length}; }));
        if (!reply) return std::unexpected(reply.error());
        auto taken = etag_of(*reply);
        if (!taken)
          return std::unexpected(unreadable(fmt::format("part {} of {} was stored without an ETag", number, key)));
        return std::move(*taken);
      });
      if (!etag) return abandon(key, *id, etag.error());
      parts.push_back({number, std::move(*etag)});
    }
    const std::string document = completion_document(parts);
    const std::string step = "completing the upload of " + key;
    auto completed = retried<HttpReply>(step, [&]() -> Step<HttpReply> {
      auto reply = checked(step, send(step, "POST", key, {{"uploadId", *id}}, {{"content-type", "application/xml"}},
                                      core::db::sha256_hex(document), [&](HttpRequest& r) { r.text_body = document; }));
      if (!reply) return reply;
      // S3 may report a failed completion inside a reply of 200.
      if (ReplyErrorFields error = reply_error_fields(reply->body); error.code && !error.code->empty()) {
        return std::unexpected(status_failure(step, 200, *error.code, error.message.value_or("")));
      }
      return reply;
    });
    if (completed) return {};
    // The completion may have been carried out although its answer was lost.
    if (auto listed = list_objects(key)) {
      for (const core::backup::StoredObject& o : *listed) {
        if (o.key == key && o.size == size) return {};
      }
    }
    return abandon(key, *id, completed.error());
  }

  S3Config config_;
  Credentials credentials_;
  StoreClock clock_;
  StoreSizes sizes_;
  RetrySettings retry_;
  HttpAgent agent_;  // every request of this store, over the connections it keeps
};

}  // namespace

bool is_passing_fault(long status, std::string_view code) {
  if (status >= 500 || status == 408 || status == 429) return true;
  return std::find(std::begin(passing_fault_codes), std::end(passing_fault_codes), code) !=
         std::end(passing_fault_codes);
}

std::string s3_host(const S3Config& config) {
  const std::string base =
      config.endpoint.empty() ? fmt::format("s3.{}.amazonaws.com", config.region) : config.endpoint;
  return config.path_style ? base : config.bucket + "." + base;
}

std::shared_ptr<const core::backup::OffsiteStore> new_s3_store(const RemoteSettings& settings, StoreClock clock,
                                                               StoreSizes sizes, RetrySettings retry) {
  return std::make_shared<S3Store>(settings, std::move(clock), sizes, retry);
}

}  // namespace velk::cloud
