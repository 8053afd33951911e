// The sharing commands of a window: sharing its database (status, starting and stopping, the
// pairing code, the desks connected now), and working in one another computer shares (pairing,
// connecting, leaving, the connection and the remembered hosts). A failure reaches the page in the
// program's words with their message key; the journal keeps the network's own detail.
#include "app/sharing/sharing_records.hpp"
#include "shell/commands/window_handlers.hpp"

namespace velk::shell {
namespace {

template <class T>
Answer<T> sharing_answer(velk::Expected<T, app::SharingError> result) {
  if (!result) return refused(app::sharing_error_reply(result.error()));
  return std::move(*result);
}

template <class Step>
auto on_desk(CallContext& call, Step step) -> decltype(step(std::declval<app::Desk&>())) {
  app::Desk* desk = call.desk->app_desk();
  if (desk == nullptr) return refused(window_closed_text);
  return step(*desk);
}

velk::Expected<app::NearbyHost, Refusal> host_argument(CallContext& call, std::string_view command) {
  auto host = core::json::from_parsed_value<app::NearbyHost>(call.args.value("host"));
  if (!host) return refused(invalid_args_text(command, "host", host.error().text()));
  return std::move(*host);
}

}  // namespace

Answer<app::SharingStatus> handle_sharing_status(CallContext& call) {
  return on_desk(call, [](app::Desk& desk) -> Answer<app::SharingStatus> { return desk.sharing_status(); });
}
Answer<app::SharingStatus> handle_start_sharing(CallContext& call) {
  return on_desk(call, [](app::Desk& desk) { return sharing_answer(desk.start_sharing()); });
}
Answer<app::SharingStatus> handle_stop_sharing(CallContext& call) {
  return on_desk(call, [](app::Desk& desk) -> Answer<app::SharingStatus> { return desk.stop_sharing(); });
}
Answer<app::SharingStatus> handle_begin_pairing(CallContext& call) {
  return on_desk(call, [](app::Desk& desk) { return sharing_answer(desk.begin_pairing()); });
}
Answer<app::SharingStatus> handle_cancel_pairing(CallContext& call) {
  return on_desk(call, [](app::Desk& desk) { return sharing_answer(desk.cancel_pairing()); });
}
Answer<std::vector<app::DeskListing>> handle_connected_desks(CallContext& call) {
  return on_desk(call, [](app::Desk& desk) -> Answer<std::vector<app::DeskListing>> { return desk.connected_desks(); });
}

Answer<std::vector<app::NearbyHost>> handle_nearby_hosts(CallContext& call) {
  return on_desk(call, [](app::Desk& desk) { return sharing_answer(desk.nearby_hosts()); });
}

Answer<app::PairedHost> handle_pair_with_host(CallContext& call) {
  auto host = host_argument(call, "pair_with_host");
  if (!host) return std::unexpected(host.error());
  return on_desk(call, [&](app::Desk& desk) -> Answer<app::PairedHost> {
    auto paired = desk.pair_with_host(*host, call.args.text("code"));
    if (!paired) return refused(app::sharing_error_reply(paired.error()));
    return std::move(*paired);
  });
}

Answer<app::ConnectedHost> handle_connect_to_host(CallContext& call) {
  auto host = host_argument(call, "connect_to_host");
  if (!host) return std::unexpected(host.error());
  auto connected = call.shell.windows().connect_to_host(call.label, *host, call.args.text("login"),
                                                        core::people::PasswordText(call.args.text("password")));
  if (!connected) {
    if (const auto* other = std::get_if<app::sharing_error::OpenElsewhere>(&connected.error()))
      call.shell.host().bring_forward(other->label);
    return refused(app::sharing_error_reply(connected.error()));
  }
  return std::move(*connected);
}

Answer<app::JoinOutcome> handle_join_shared_here(CallContext& call) {
  // A window of this program that has the file, or works with its host, comes forward instead.
  auto joined = call.shell.windows().join_shared_here(call.label, call.args.path("path"), call.args.text("login"),
                                                      core::people::PasswordText(call.args.text("password")));
  if (!joined) {
    if (joined.error().other_window) call.shell.host().bring_forward(*joined.error().other_window);
    return refused(joined.error().error);
  }
  return std::move(*joined);
}

Answer<Nothing> handle_disconnect_from_host(CallContext& call) {
  auto back = call.shell.windows().disconnect_from_host(call.label);
  if (!back) {
    if (const auto* other = std::get_if<app::window_error::OpenInAnotherWindow>(&back.error());
        other && !other->label.empty())
      call.shell.host().bring_forward(other->label);
    return refused(app::window_error_text(back.error()));
  }
  return Nothing{};
}

Answer<std::optional<app::ConnectedHost>> handle_connection_status(CallContext& call) {
  return on_desk(call,
                 [](app::Desk& desk) -> Answer<std::optional<app::ConnectedHost>> { return desk.connection_status(); });
}

Answer<std::vector<app::KnownHost>> handle_known_hosts(CallContext& call) {
  return on_desk(call, [](app::Desk& desk) -> Answer<std::vector<app::KnownHost>> { return desk.known_hosts(); });
}

}  // namespace velk::shell
