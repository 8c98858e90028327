// The single-byte Windows-1252 code page in which saved season files hold
// fungicide names, and its conversion to and from the UTF-8 text that the
// program shows and reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sporavel {

// Windows-1252 bytes to UTF-8. Every byte has a character: the five bytes the
// code page leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the
// control characters of the same number, so that they come back unchanged.
std::string cp1252ToUtf8(std::string_view bytes);

// UTF-8 to Windows-1252. Fails on the first character the code page has no
// byte for (`unmappable` is that character as UTF-8 text) and on text that is
// not UTF-8 (`unmappable` is then empty).
struct Cp1252Result {
    std::optional<std::string> bytes;
    std::string unmappable;
    bool ok() const { return bytes.has_value(); }
};
Cp1252Result utf8ToCp1252(std::string_view utf8);

// The byte of one character (a Unicode code point), or nothing.
std::optional<std::uint8_t> cp1252Byte(char32_t c);

}  // namespace sporavel
