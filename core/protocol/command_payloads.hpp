// Reading a Command's payload and writing a Command through tables by kind, instantiated one road per
// file; each kind's own reader and writer is compiled with its area (core/protocol/command_kind_bodies.hpp).
#pragma once

#include <array>
#include <cstddef>
#include <utility>

#include "core/protocol/command_catalogue.hpp"
#include "core/protocol/command_json.hpp"
#include "core/protocol/command_kind_ops.hpp"

namespace velk::core::protocol::command_json {
namespace payload_tables {

template <class R, std::size_t... I>
constexpr auto make_readers(std::index_sequence<I...>) {
  return std::array<bool (*)(R, Command&), sizeof...(I)>{&kind_ops::read<I, R>...};
}
template <class R>
inline constexpr auto readers = make_readers<R>(std::make_index_sequence<command_kind_count>{});

template <class W, std::size_t... I>
constexpr auto make_writers(std::index_sequence<I...>) {
  return std::array<void (*)(W&, const Command&), sizeof...(I)>{&kind_ops::write<I, W>...};
}
template <class W>
inline constexpr auto writers = make_writers<W>(std::make_index_sequence<command_kind_count>{});

}  // namespace payload_tables

template <class R>
bool Kinds::read_payload(R r, std::size_t kind, Command& out) {
  return payload_tables::readers<R>[kind](r, out);
}

template <class W>
void write(W& w, const Command& c) {
  w.begin_object();
  w.key("command");
  w.string(c.name());
  payload_tables::writers<W>[static_cast<std::size_t>(c.kind())](w, c);
  w.end_object();
}

}  // namespace velk::core::protocol::command_json
