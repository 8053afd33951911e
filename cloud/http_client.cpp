// Sending requests with libcurl over connections kept open between them.
#include "cloud/http_client.hpp"

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <vector>

#include "core/expected.hpp"

namespace velk::cloud {

// The pool's handles; outside the unnamed namespace because the pool, a member of a class the
// header declares, holds them.
struct CurlDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
using Handle = std::unique_ptr<CURL, CurlDeleter>;

namespace {

// Replies read as text are XML documents; a listing page of a thousand long keys passes 1 MiB.
constexpr std::size_t body_limit = 10 << 20;
// Connections kept open for later requests; more only when that many requests ran at once.
constexpr std::size_t idle_limit = 4;

struct ListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

struct Exchange {
  std::ifstream source;
  std::uint64_t source_offset = 0;
  std::uint64_t source_length = 0;
  std::uint64_t left = 0;
  HttpReply reply;
  std::ofstream sink;
  std::filesystem::path sink_path;
  bool to_file = false;
  bool write_failed = false;
};

size_t read_body(char* buffer, size_t size, size_t count, void* data) {
  auto* x = static_cast<Exchange*>(data);
  const auto want = static_cast<std::streamsize>(std::min<std::uint64_t>(size * count, x->left));
  x->source.read(buffer, want);
  const auto got = x->source.gcount();
  x->left -= static_cast<std::uint64_t>(got);
  if (got < want) return CURL_READFUNC_ABORT;  // the file is shorter than the length sent
  return static_cast<size_t>(got);
}

// libcurl sends a body again from its start when a kept connection turns out closed by the server
// as the request went out; without a way back the request would fail where a fresh connection
// would carry it.
int seek_body(void* data, curl_off_t offset, int origin) {
  auto* x = static_cast<Exchange*>(data);
  if (origin != SEEK_SET || offset < 0 || static_cast<std::uint64_t>(offset) > x->source_length) {
    return CURL_SEEKFUNC_CANTSEEK;
  }
  x->source.clear();
  x->source.seekg(static_cast<std::streamoff>(x->source_offset + static_cast<std::uint64_t>(offset)));
  if (!x->source) return CURL_SEEKFUNC_FAIL;
  x->left = x->source_length - static_cast<std::uint64_t>(offset);
  return CURL_SEEKFUNC_OK;
}

// The file and the folders it needs are made only once a successful reply brings its body.
void open_sink(Exchange& x) {
  std::error_code ec;
  if (x.sink_path.has_parent_path()) std::filesystem::create_directories(x.sink_path.parent_path(), ec);
  x.sink.open(x.sink_path, std::ios::binary | std::ios::trunc);
}

size_t take_body(char* data, size_t size, size_t count, void* user) {
  auto* x = static_cast<Exchange*>(user);
  const size_t n = size * count;
  if (x->to_file && x->reply.status >= 200 && x->reply.status < 300) {
    if (!x->sink.is_open()) open_sink(*x);
    x->sink.write(data, static_cast<std::streamsize>(n));
    if (!x->sink) x->write_failed = true;
    return x->sink ? n : 0;
  }
  if (x->reply.body.size() + n > body_limit) return 0;
  x->reply.body.append(data, n);
  return n;
}

size_t take_header(char* data, size_t size, size_t count, void* user) {
  auto* x = static_cast<Exchange*>(user);
  const std::string line(data, size * count);
  if (line.starts_with("HTTP/")) {
    x->reply.headers.clear();
    const auto space = line.find(' ');
    if (space != std::string::npos) x->reply.status = std::strtol(line.c_str() + space + 1, nullptr, 10);
    return size * count;
  }
  const auto colon = line.find(':');
  if (colon == std::string::npos) return size * count;
  std::string name = line.substr(0, colon);
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::string value = line.substr(colon + 1);
  const auto first = value.find_first_not_of(" \t");
  const auto last = value.find_last_not_of(" \t\r\n");
  value = first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
  x->reply.headers[name] = value;
  return size * count;
}

// One exchange on a handle fresh from curl_easy_init or curl_easy_reset, which keeps its open
// connections and forgets every option.
velk::Expected<HttpReply, std::string> exchange(CURL* h, const HttpRequest& request, const HttpLimits& limits) {
  Exchange x;
  std::unique_ptr<curl_slist, ListDeleter> headers;
  const auto add = [&](const std::string& line) {
    curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
    if (grown != nullptr) {
      velk::ignore(headers.release(),
                   "curl_slist_append took the old list into the grown one, which the holder now owns");
      headers.reset(grown);
    }
  };
  for (const auto& [name, value] : request.headers) add(value.empty() ? name + ";" : name + ": " + value);
  // curl's own headers are taken out, so the request carries exactly the signed ones.
  for (const char* own : {"Accept:", "Expect:", "Content-Type:", "Transfer-Encoding:"}) add(own);

  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count() * 1000));
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.whole_call.count() * 1000));
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.silent.count()));
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, take_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &x);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, take_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &x);
  if (request.method == "HEAD") {
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else if (request.method != "GET") {
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  if (request.file_body) {
    x.source.open(request.file_body->file, std::ios::binary);
    if (!x.source) return std::unexpected(request.file_body->file.string() + " could not be opened");
    x.source.seekg(static_cast<std::streamoff>(request.file_body->offset));
    x.source_offset = request.file_body->offset;
    x.source_length = request.file_body->length;
    x.left = request.file_body->length;
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, read_body);
    curl_easy_setopt(h, CURLOPT_READDATA, &x);
    curl_easy_setopt(h, CURLOPT_SEEKFUNCTION, seek_body);
    curl_easy_setopt(h, CURLOPT_SEEKDATA, &x);
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(request.file_body->length));
  } else if (request.text_body) {
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.text_body->data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.text_body->size()));
  } else if (request.method == "PUT" || request.method == "POST") {
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, "");
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
  }
  if (request.body_to) {
    x.to_file = true;
    x.sink_path = *request.body_to;
  }
  const CURLcode rc = curl_easy_perform(h);
  if (x.write_failed) return std::unexpected(request.body_to->string() + " could not be written");
  if (rc != CURLE_OK) return std::unexpected(std::string(curl_easy_strerror(rc)));
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  x.reply.status = status;
  if (x.to_file && status >= 200 && status < 300) {
    if (!x.sink.is_open()) open_sink(x);  // an empty body
    x.sink.flush();
    if (!x.sink) return std::unexpected(request.body_to->string() + " could not be written");
  }
  return std::move(x.reply);
}

}  // namespace

struct HttpAgent::Pool {
  std::mutex lock;
  pid_t owner = ::getpid();
  std::vector<Handle> idle;
  // A forked process's copies of the owner's handles share the owner's sockets: closing one could
  // end the owner's TLS session, using one would mix two requests on one stream. They are left
  // alone until the process ends.
  std::vector<CURL*> inherited;

  // Called with the lock held: in a forked process, the owner's handles are set aside first.
  void own() {
    if (owner == ::getpid()) return;
    for (Handle& h : idle) inherited.push_back(h.release());
    idle.clear();
    owner = ::getpid();
  }

  Handle take() {
    {
      std::lock_guard held(lock);
      own();
      if (!idle.empty()) {
        Handle h = std::move(idle.back());
        idle.pop_back();
        curl_easy_reset(h.get());
        return h;
      }
    }
    return Handle(curl_easy_init());
  }

  void give_back(Handle h) {
    std::lock_guard held(lock);
    own();
    if (idle.size() < idle_limit) idle.push_back(std::move(h));
  }

  ~Pool() {
    std::lock_guard held(lock);
    own();
  }
};

HttpAgent::HttpAgent(HttpLimits limits) : limits_(limits), pool_(std::make_unique<Pool>()) {}

HttpAgent::~HttpAgent() = default;

velk::Expected<HttpReply, std::string> HttpAgent::send(const HttpRequest& request) const {
  Handle h = pool_->take();
  if (!h) return std::unexpected(std::string("the HTTP client could not be started"));
  auto reply = exchange(h.get(), request, limits_);
  pool_->give_back(std::move(h));
  return reply;
}

}  // namespace velk::cloud
