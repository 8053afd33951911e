// The sharing wire's numbered request and reply, and the bare envelope of a request that did not read.
#pragma once

#include <cstdint>
#include <variant>

#include "core/json/json.hpp"
#include "core/value/errors/command_error_json.hpp"
#include "core/protocol/command_json.hpp"
#include "core/protocol/response_json.hpp"

namespace velk::core::protocol {

// Desk to host: the desk numbers its requests 1, 2, 3 ...; 0 is never a request number.
struct Request {
  std::uint64_t id = 0;
  Command command;
  bool operator==(const Request&) const = default;
};

constexpr auto describe(json::For<Request>) {
  return json::record("Request", json::member("id", &Request::id), json::member("command", &Request::command));
}

// {"Ok": answer} or {"Err": error}: an object with exactly one member.
struct ReplyResult : std::variant<Response, CommandError> {
  using variant::variant;
};

// Host to desk; id 0 carries a pushed notice number and answers no request.
struct Reply {
  std::uint64_t id = 0;
  ReplyResult result;
  bool operator==(const Reply&) const = default;
};

constexpr auto describe(json::For<Reply>) {
  return json::record("Reply", json::member("id", &Reply::id), json::member("result", &Reply::result));
}

// A value of any kind, skipped unread.
struct AnyValue {
  bool operator==(const AnyValue&) const = default;
};

// What the host reads of a request that failed to read as a Request: only the number to answer.
struct Envelope {
  std::uint64_t id = 0;
  AnyValue command;  // must be there, in any shape
  bool operator==(const Envelope&) const = default;
};

constexpr auto describe(json::For<Envelope>) {
  return json::record("Envelope", json::member("id", &Envelope::id), json::member("command", &Envelope::command));
}

}  // namespace velk::core::protocol

namespace velk::core::json {

template <>
struct Codec<protocol::AnyValue> {
  template <class W>
  static void write(W& w, const protocol::AnyValue&) {
    w.null();
  }
  template <class R>
  static bool read(R r, protocol::AnyValue&) {
    return r.skip();
  }
};

template <>
struct Codec<protocol::ReplyResult> {
  template <class W>
  static void write(W& w, const protocol::ReplyResult& v) {
    w.begin_object();
    if (const auto* ok = std::get_if<protocol::Response>(&v)) {
      w.key("Ok");
      json::write(w, *ok);
    } else {
      w.key("Err");
      json::write(w, std::get<value::CommandError>(v));
    }
    w.end_object();
  }
  template <class R>
  static bool read(R r, protocol::ReplyResult& out) {
    static constexpr std::array<std::string_view, 2> names{"Ok", "Err"};
    typename R::Obj obj;
    if (r.open(&obj, nullptr, Expect{"enum Result"}) < 0) return false;
    std::string_view key;
    int more = obj.next(key);
    if (more < 0) return false;
    if (more == 0) return r.fail(invalid_value(Found::map(), "map with a single key"));
    std::size_t which = NameSet{"Result", names}.find(key);
    if (which == no_name) return r.fail(unknown_variant(key, names));
    R v;
    if (!obj.value(v)) return false;
    if (which == 0) {
      if (!Codec<protocol::Response>::read(v, out.emplace<protocol::Response>())) return false;
    } else {
      if (!Codec<value::CommandError>::read(v, out.emplace<value::CommandError>())) return false;
    }
    more = obj.next(key);
    if (more < 0) return false;
    if (more == 1) return r.fail(invalid_value(Found::map(), "map with a single key"));
    return obj.close();
  }
};

}  // namespace velk::core::json
