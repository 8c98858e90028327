// The subpopulation calculator's arithmetic: an expression such as
// "(1R | 2R) + 3S" names a set of subpopulations, and the answer is the sum of
// their sporulating lesions. No Qt here, so the rule can be tested without a
// window.
//
//   expression := term { " | " term }       union
//   term       := factor { " + " factor }   intersection
//   factor     := "(" expression ")" | digit letter
//   digit      := "1".."4" (a fungicide), letter := "R" (resistant) | "S" (sensitive)
//
// The operators are recognised only as exactly blank, sign, blank, as the
// buttons append them. Text after a complete expression is ignored.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "model/records.h"

namespace sporavel::calculator {

// The longest expression the display holds.
inline constexpr int kMaxExpression = 24;

// A set of subpopulation indices: bit k stands for subpopulation k.
using SubpopulationSet = std::uint32_t;

namespace detail {

class Parser {
public:
    Parser(std::string_view text, bool sixteen) : m_text(text), m_sixteen(sixteen) {}

    // The set of the whole text, or nothing when it is malformed.
    std::optional<SubpopulationSet> parse() {
        const SubpopulationSet set = expression();
        if (m_failed) return std::nullopt;
        return set;
    }

private:
    int count() const { return m_sixteen ? 16 : 4; }
    SubpopulationSet all() const { return (SubpopulationSet{1} << count()) - 1; }

    bool takeOperator(char sign) {
        if (m_pos + 3 <= m_text.size() && m_text[m_pos] == ' ' && m_text[m_pos + 1] == sign &&
            m_text[m_pos + 2] == ' ') {
            m_pos += 3;
            return true;
        }
        return false;
    }

    SubpopulationSet expression() {
        SubpopulationSet set = term();
        while (!m_failed && takeOperator('|')) set |= term();
        return set;
    }

    SubpopulationSet term() {
        SubpopulationSet set = factor();
        while (!m_failed && takeOperator('+')) set &= factor();
        return set;
    }

    SubpopulationSet factor() {
        if (m_failed) return 0;
        if (m_pos >= m_text.size()) return fail();
        const char c = m_text[m_pos];
        if (c == '(') {
            // The nesting is bounded by the text's length; the guard keeps a
            // long hostile text from exhausting the stack.
            if (++m_depth > 64) return fail();
            ++m_pos;
            const SubpopulationSet set = expression();
            --m_depth;
            if (m_failed) return 0;
            if (m_pos >= m_text.size() || m_text[m_pos] != ')') return fail();
            ++m_pos;
            return set;
        }
        const int bit = fungicideBit(c);
        if (bit == 0) return fail();
        ++m_pos;
        if (m_pos >= m_text.size()) return fail();
        const char letter = m_text[m_pos];
        if (letter != 'R' && letter != 'S') return fail();
        ++m_pos;
        SubpopulationSet set = 0;
        for (int k = 0; k < count(); ++k) {
            const bool resistant = (k & bit) != 0;
            if (resistant == (letter == 'R')) set |= SubpopulationSet{1} << k;
        }
        return set;
    }

    // The subpopulation bit of fungicide digit `c`; 0 when there is none.
    int fungicideBit(char c) const {
        if (m_sixteen) {
            switch (c) {
                case '1': return 8;
                case '2': return 4;
                case '3': return 2;
                case '4': return 1;
                default: return 0;
            }
        }
        switch (c) {
            case '1': return 2;
            case '2': return 1;
            default: return 0;
        }
    }

    SubpopulationSet fail() {
        m_failed = true;
        return 0;
    }

    std::string_view m_text;
    bool m_sixteen;
    std::size_t m_pos = 0;
    int m_depth = 0;
    bool m_failed = false;
};

}  // namespace detail

// The set that `expression` names among 16 subpopulations (`sixteen`) or 4;
// nothing when the expression is malformed.
inline std::optional<SubpopulationSet> subpopulationSet(std::string_view expression, bool sixteen) {
    return detail::Parser(expression, sixteen).parse();
}

// The sporulating lesions of the subpopulations that `expression` names;
// nothing when the expression is malformed. An empty set sums to 0.
inline std::optional<double> evaluate(std::string_view expression, bool sixteen, const Compartment& sporulating) {
    const auto set = subpopulationSet(expression, sixteen);
    if (!set) return std::nullopt;
    double sum = 0.0;
    for (int k = 0; k < (sixteen ? 16 : 4); ++k)
        if (*set & (SubpopulationSet{1} << k)) sum += sporulating.rows[k].amount;
    return sum;
}

// What the display shows after "=": the sum as "%lg", or "Error".
inline std::string resultText(std::string_view expression, bool sixteen, const Compartment& sporulating) {
    const auto sum = evaluate(expression, sixteen, sporulating);
    if (!sum) return "Error";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", *sum);
    return buffer;
}

}  // namespace sporavel::calculator
