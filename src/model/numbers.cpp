/*
 * Reads numbers from dialog text and prints them with printf formats. Reading first measures the
 * longest prefix that fits the decimal rule, then hands only that slice to strtod or strtoll, so
 * the library never sees text the rule rejects. fieldValue wraps readDecimal to keep a stored
 * value that the field's rounded text would turn into 0.
 */
#include "model/numbers.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace sporavel {

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

// The length of the leading number of `t` after blanks (0 when there is none).
std::size_t numberLength(std::string_view t, std::size_t start, bool whole) {
    std::size_t i = start;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    const std::size_t digitsStart = i;
    while (i < t.size() && digit(t[i])) ++i;
    // Digits on both sides of the point count, so ".5" and "5." are numbers but "." and "+." read
    // 0.
    std::size_t mantissaDigits = i - digitsStart;
    if (!whole && i < t.size() && t[i] == '.') {
        std::size_t j = i + 1;
        while (j < t.size() && digit(t[j])) ++j;
        mantissaDigits += j - i - 1;
        if (mantissaDigits > 0) i = j;
    }
    if (mantissaDigits == 0) return 0;
    // The exponent is taken only with at least one digit: "2e" and "2e+" both read as 2.
    if (!whole && i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
        const std::size_t expStart = j;
        while (j < t.size() && digit(t[j])) ++j;
        if (j > expStart) i = j;
    }
    return i - start;
}

// Only spaces and tabs are skipped, not line breaks.
std::size_t skipBlanks(std::string_view t) {
    std::size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    return i;
}

}  // namespace

double readDecimal(std::string_view text) {
    const std::size_t start = skipBlanks(text);
    const std::size_t n = numberLength(text, start, false);
    if (n == 0) return 0.0;
    // Only the characters of the number reach strtod: no hexadecimal, no "inf".
    const std::string number(text.substr(start, n));
    return std::strtod(number.c_str(), nullptr);
}

int readWhole(std::string_view text) {
    const std::size_t start = skipBlanks(text);
    const std::size_t n = numberLength(text, start, true);
    if (n == 0) return 0;
    const std::string number(text.substr(start, n));
    // strtoll saturates at the long long range; the two checks below then hold the value to int.
    const long long v = std::strtoll(number.c_str(), nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

std::string formatReal(const char* format, double value) {
    char buffer[512];
    // snprintf cuts output that does not fit the buffer and still ends it with a null.
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

std::string formatWhole(const char* format, int value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

double fieldValue(std::string_view text, std::string_view shown, double stored) {
    const double v = readDecimal(text);
    // Example: 0.004 shown with "%.2f" as "0.00" and left untouched keeps 0.004; any edited text
    // is read as typed.
    if (text == shown && v == 0.0 && stored != 0.0) return stored;
    return v;
}

}  // namespace sporavel
