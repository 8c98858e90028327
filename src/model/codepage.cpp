/*
 * Converts between UTF-8 and the Windows-1252 single-byte code page. Bytes 0x80..0x9F go through
 * the kHigh table, and every other byte is its own code point. cp1252ToUtf8 can map every byte.
 * utf8ToCp1252 decodes one code point at a time with nextCodePoint and maps it with cp1252Byte,
 * stopping at the first failure.
 */
#include "model/codepage.h"

#include <array>

namespace sporavel {

namespace {

// The characters of bytes 0x80..0x9F; the rest of the code page is Latin-1
// (byte b is character b). Unassigned bytes keep their control character.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

// Writes at most three bytes, which is enough because callers only pass bytes below 0x100 or kHigh
// entries, all below 0x10000.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The code point starting at `i` (advanced past it), or nothing for bytes
// that are not UTF-8 (overlong forms and surrogates included).
std::optional<char32_t> nextCodePoint(std::string_view s, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    int extra = 0;
    char32_t c = 0;
    // The lead byte fixes the count of continuation bytes. For example, 0xC3 0xA9 gives extra 1
    // and c = 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        c = lead & 0x07;
    } else {
        return std::nullopt;
    }
    // Fails unless the string holds all extra continuation bytes after the lead.
    if (i + static_cast<std::size_t>(extra) >= s.size()) return std::nullopt;
    for (int k = 1; k <= extra; ++k) {
        const unsigned char b = byte(i + k);
        if ((b & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (b & 0x3F);
    }
    // Indexed by extra: a value below the smallest for its length is overlong. For example, 0xC0
    // 0x80 decodes to 0, which is below 0x80, and is refused.
    constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (c < kSmallest[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    i += static_cast<std::size_t>(extra) + 1;
    return c;
}

}  // namespace

std::optional<std::uint8_t> cp1252Byte(char32_t c) {
    // Only 0x80..0x9F need the table search. Its unassigned entries hold their own control code,
    // so 0x81 maps back to byte 0x81.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<std::uint8_t>(c);
    for (std::size_t k = 0; k < kHigh.size(); ++k)
        if (kHigh[k] == c) return static_cast<std::uint8_t>(0x80 + k);
    return std::nullopt;
}

std::string cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    // Only a size hint: a byte such as 0x80 becomes three UTF-8 bytes, and the string grows past
    // the reserve when needed.
    out.reserve(bytes.size() * 2);
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        appendUtf8(out, b >= 0x80 && b <= 0x9F ? kHigh[b - 0x80] : static_cast<char32_t>(b));
    }
    return out;
}

Cp1252Result utf8ToCp1252(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t start = i;
        const auto c = nextCodePoint(utf8, i);
        if (!c) return {std::nullopt, {}};
        const auto b = cp1252Byte(*c);
        // The unmappable text is the whole code point just read, from start to the advanced i.
        if (!b) return {std::nullopt, std::string(utf8.substr(start, i - start))};
        out += static_cast<char>(*b);
    }
    return {std::move(out), {}};
}

}  // namespace sporavel
