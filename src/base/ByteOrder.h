// SPDX-License-Identifier: GPL-3.0-or-later
// Unsigned numbers stored in a file in a given byte order, read whatever the processor's order.
#pragma once

#include <cstddef>
#include <cstdint>

namespace educa {

// The `Bytes`-byte little-endian number at `p`.
template <typename Number, std::size_t Bytes = sizeof(Number)>
constexpr Number LoadLittleEndian(const std::uint8_t* p) {
  Number value = 0;
  for (std::size_t i = Bytes; i-- > 0;) value = static_cast<Number>(value << 8 | p[i]);
  return value;
}

// The `Bytes`-byte big-endian number at `p`.
template <typename Number, std::size_t Bytes = sizeof(Number)>
constexpr Number LoadBigEndian(const std::uint8_t* p) {
  Number value = 0;
  for (std::size_t i = 0; i < Bytes; ++i) value = static_cast<Number>(value << 8 | p[i]);
  return value;
}

constexpr std::uint16_t LoadLe16(const std::uint8_t* p) { return LoadLittleEndian<std::uint16_t>(p); }
constexpr std::uint16_t LoadBe16(const std::uint8_t* p) { return LoadBigEndian<std::uint16_t>(p); }
constexpr std::uint32_t LoadLe32(const std::uint8_t* p) { return LoadLittleEndian<std::uint32_t>(p); }
constexpr std::uint64_t LoadLe64(const std::uint8_t* p) { return LoadLittleEndian<std::uint64_t>(p); }
constexpr std::uint32_t LoadBe32(const std::uint8_t* p) { return LoadBigEndian<std::uint32_t>(p); }
constexpr std::uint64_t LoadBe64(const std::uint8_t* p) { return LoadBigEndian<std::uint64_t>(p); }

}  // namespace educa
