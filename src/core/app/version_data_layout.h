#pragma once

// The stored form of a program's version data, written into the executable by the build
// (cmake/VersionData.cmake generates a source that encodes it at compile time) and read back by
// ReadVersionData. It follows the shape of a version resource: a fixed file version, a
// translation table, and string tables keyed by translation.
//
// All numbers are little-endian; texts are UTF-8 with a 16-bit byte count in front:
//
//   magic            8 bytes  "PLCRVER1"
//   total size       u32      bytes of the whole record, magic included
//   file version     4 x u16  most significant part first (1.5.0.0 is 1, 5, 0, 0)
//   translations     u16 count, then count x (u16 language, u16 code page)
//   string tables    u16 count, then for each:
//                      text key (the translation as "%04X%04X", e.g. "040904E4")
//                      u16 string count, then count x (text name, text value)
//
// Only the header is used by the generated sources and the tests; it needs no Qt.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>

namespace pellucor::version_data {

// The ELF section that holds the record.
inline constexpr char kSectionName[] = ".pellucor_version";
inline constexpr std::string_view kMagic{"PLCRVER1", 8};

struct Translation {
    std::uint16_t language;
    std::uint16_t codePage;
};

struct StringEntry {
    std::string_view name; // without the leading delimiter: "CompanyName"
    std::string_view value;
};

struct StringTable {
    std::string_view key;
    std::span<const StringEntry> strings;
};

struct Source {
    std::array<std::uint16_t, 4> fileVersion;
    std::span<const Translation> translations;
    std::span<const StringTable> tables;
};

namespace detail {

constexpr std::size_t CheckedCount(std::size_t count) {
    if (count > 0xFFFF)
        throw std::length_error("version data: a text or list is longer than 65535");
    return count;
}

constexpr std::size_t TextSize(std::string_view text) {
    return 2 + CheckedCount(text.size());
}

class Writer {
public:
    constexpr explicit Writer(unsigned char *out) : m_out(out) {}
    constexpr void u16(std::size_t value) {
        *m_out++ = static_cast<unsigned char>(value & 0xFF);
        *m_out++ = static_cast<unsigned char>((value >> 8) & 0xFF);
    }
    constexpr void u32(std::size_t value) {
        u16(value & 0xFFFF);
        u16((value >> 16) & 0xFFFF);
    }
    constexpr void bytes(std::string_view text) {
        for (char c : text)
            *m_out++ = static_cast<unsigned char>(c);
    }
    constexpr void text(std::string_view text) {
        u16(CheckedCount(text.size()));
        bytes(text);
    }

private:
    unsigned char *m_out;
};

} // namespace detail

constexpr std::size_t EncodedSize(const Source &source) {
    detail::CheckedCount(source.tables.size());
    std::size_t size = kMagic.size() + 4 + 4 * 2;
    size += 2 + 4 * detail::CheckedCount(source.translations.size());
    size += 2;
    for (const StringTable &table : source.tables) {
        detail::CheckedCount(table.strings.size());
        size += detail::TextSize(table.key) + 2;
        for (const StringEntry &entry : table.strings)
            size += detail::TextSize(entry.name) + detail::TextSize(entry.value);
    }
    return size;
}

// Writes exactly EncodedSize(source) bytes to out.
constexpr void Encode(const Source &source, unsigned char *out) {
    detail::Writer writer(out);
    writer.bytes(kMagic);
    writer.u32(EncodedSize(source));
    for (std::uint16_t part : source.fileVersion)
        writer.u16(part);
    writer.u16(source.translations.size());
    for (const Translation &translation : source.translations) {
        writer.u16(translation.language);
        writer.u16(translation.codePage);
    }
    writer.u16(source.tables.size());
    for (const StringTable &table : source.tables) {
        writer.text(table.key);
        writer.u16(table.strings.size());
        for (const StringEntry &entry : table.strings) {
            writer.text(entry.name);
            writer.text(entry.value);
        }
    }
}

// For the generated sources: the record as a constant array, Size being EncodedSize(source).
template <std::size_t Size>
constexpr std::array<unsigned char, Size> EncodeToArray(const Source &source) {
    if (EncodedSize(source) != Size)
        throw std::length_error("version data: wrong size");
    std::array<unsigned char, Size> data{};
    Encode(source, data.data());
    return data;
}

} // namespace pellucor::version_data
