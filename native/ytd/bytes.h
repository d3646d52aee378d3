// Little-endian numbers in byte buffers, as resources and DDS files store them.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

namespace texmint::ytd {

template <class T>
T load(std::span<const std::uint8_t> bytes, std::size_t at) {
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) value |= T(bytes[at + i]) << (8 * i);
    return value;
}

template <class T>
void store(std::span<std::uint8_t> bytes, std::size_t at, T value) {
    for (std::size_t i = 0; i < sizeof(T); ++i) bytes[at + i] = std::uint8_t(value >> (8 * i));
}

}  // namespace texmint::ytd
