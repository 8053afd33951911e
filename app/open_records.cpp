// The answer of join_shared_here, an object with one key naming what happened.
#include "app/open_records.hpp"

namespace velk::app {

core::json::Result<std::string> join_result_text(const JoinResult& result) {
  std::string out;
  core::json::CompactWriter w(out);
  w.begin_object();
  if (const auto* joined = std::get_if<JoinedHost>(&result)) {
    w.key("joined");
    core::json::Codec<core::json::Content>::write(w, joined->connection);
  } else {
    w.key("opened");
    core::json::Codec<OpenReport>::write(w, std::get<OpenReport>(result));
  }
  w.end_object();
  if (w.error()) return std::unexpected(*w.error());
  return out;
}

}  // namespace velk::app
