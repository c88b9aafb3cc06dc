#pragma once

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The fuzzer's bytes as the types the readers take, without copying where
// the reader accepts a view.
inline QByteArray FuzzBytes(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

inline std::string_view FuzzView(const std::uint8_t* data, std::size_t size)
{
    return std::string_view(reinterpret_cast<const char*>(data), size);
}

// Cuts the input into reads of varying size, as a socket delivers it, taking
// each read's length from the byte that starts it.
template <typename Consume> void ForEachRead(const std::uint8_t* data, std::size_t size, Consume&& consume)
{
    std::size_t position = 0;
    while (position < size) {
        const std::size_t length = std::min<std::size_t>(size - position, 1u + data[position] % 64u);
        consume(data + position, length);
        position += length;
    }
}
