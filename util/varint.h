#ifndef NETFOLD_UTIL_VARINT_H
#define NETFOLD_UTIL_VARINT_H

// Unsigned numbers as base-128 varints in a byte string: seven bits a byte,
// low bits first, the high bit set on every byte but the last. Small
// numbers, which are most, take one byte.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline void append_varint(std::uint64_t number, std::string& bytes) {
  while (number >= 0x80) {
    bytes.push_back(static_cast<char>((number & 0x7f) | 0x80));
    number >>= 7;
  }
  bytes.push_back(static_cast<char>(number));
}

/// Reads the varint at `bytes[position]` and moves past it; false when the
/// bytes end first or it does not fit 64 bits.
inline bool read_varint(std::string_view bytes, std::size_t& position, std::uint64_t& number) {
  number = 0;
  for (int shift = 0; shift < 64 && position < bytes.size(); shift += 7) {
    const auto byte = static_cast<unsigned char>(bytes[position++]);
    number |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
    if ((byte & 0x80) == 0) return true;
  }
  return false;
}

#endif
