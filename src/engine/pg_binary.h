// Rows in the binary form of COPY: how much of them is gathered before it is handed over, and
// big-endian numbers written into room the caller has made (each returns the end of what it
// wrote).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace engine::pg {

// Gathered rows are handed over at this size. Pieces of about half a mebibyte keep the server
// busy with one while the next is made (much larger ones make each side wait for the other,
// much smaller ones cost a round trip too often), and a few such buffers cost next to no
// memory.
constexpr std::size_t kPieceBytes = 512u << 10;

// Rows of a table whose COPY is not the open one are gathered up to this size before they take
// the connection over. Each change of table ends one COPY and waits until the server has taken
// in everything sent before, with both sides idle in turn; a table's rows and its lines'
// rows come in turns (a polyline attribute's table and its line layer), and pieces of this
// size make such changes rare.
constexpr std::size_t kSwitchBytes = 4u << 20;

inline char* put16(char* out, std::uint16_t value) {
    value = __builtin_bswap16(value);
    std::memcpy(out, &value, 2);
    return out + 2;
}
inline char* put32(char* out, std::uint32_t value) {
    value = __builtin_bswap32(value);
    std::memcpy(out, &value, 4);
    return out + 4;
}
inline char* put64(char* out, std::uint64_t value) {
    value = __builtin_bswap64(value);
    std::memcpy(out, &value, 8);
    return out + 8;
}

}  // namespace engine::pg
