// Each kind's own members, declared: the tables by kind (core/protocol/command.cpp, the readers and
// writers, the debug text) take their addresses, and each area's list has them compiled for its kinds
// (core/protocol/catalogue/*_kinds.cpp, from core/protocol/command_kind_bodies.hpp).
#pragma once

#include <cstddef>
#include <string>

#include "core/protocol/command.hpp"

namespace velk::core::protocol::kind_ops {

// On the room of a Command of kind I: copy or move its record into an empty room, destroy it, compare two.
template <std::size_t I>
void copy(std::byte* to, const std::byte* from);
template <std::size_t I>
void move(std::byte* to, std::byte* from) noexcept;
template <std::size_t I>
void destroy(std::byte* room) noexcept;
template <std::size_t I>
bool equal(const std::byte* a, const std::byte* b);

// The arguments of a command of kind I read from a road into `out`, written after the name, and shown.
template <std::size_t I, class R>
bool read(R r, Command& out);
template <std::size_t I, class W>
void write(W& w, const Command& c);
template <std::size_t I>
void debug_text(std::string& out, const Command& c);

}  // namespace velk::core::protocol::kind_ops
