// Names in the saved files' single-byte code page (Windows-1252) and the
// UTF-8 text the program shows.
#include <gtest/gtest.h>

#include <string>

#include "model/codepage.h"
#include "model/records.h"

using namespace sporavel;

TEST(Codepage, EveryByteHasACharacterAndComesBackUnchanged) {
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    const std::string text = cp1252ToUtf8(all);
    const Cp1252Result back = utf8ToCp1252(text);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back.bytes, all);
}

TEST(Codepage, BytesAndCharacters) {
    struct Case {
        const char* bytes;
        const char* utf8;
    } cases[] = {
        {"Dithiocarbamate", "Dithiocarbamate"},
        {"\xFC", "\xC3\xBC"},                                                  // u with diaeresis
        {"\xE9", "\xC3\xA9"},                                                  // e acute
        {"\xA0", "\xC2\xA0"},                                                  // no-break space
        {"\xFF", "\xC3\xBF"},                                                  // y with diaeresis
        {"\x80", "\xE2\x82\xAC"},                                              // euro sign
        {"\x8A", "\xC5\xA0"},                                                  // S caron
        {"\x96", "\xE2\x80\x93"},                                              // en dash
        {"\x99", "\xE2\x84\xA2"},                                              // trade mark
        {"\x9F", "\xC5\xB8"},                                                  // Y with diaeresis
        {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},  // unassigned: kept
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(cp1252ToUtf8(c.bytes), c.utf8);
        const Cp1252Result r = utf8ToCp1252(c.utf8);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(*r.bytes, c.bytes);
    }
}

TEST(Codepage, RefusesCharactersOutsideTheCodePage) {
    struct Case {
        const char* utf8;
        const char* unmappable;  // empty: not UTF-8 at all
    } cases[] = {
        {"Mied\xC5\xBA", "\xC5\xBA"},                // z acute (Polish)
        {"\xC5\x82odz", "\xC5\x82"},                 // l stroke
        {"ab\xE8\x8F\x8C", "\xE8\x8F\x8C"},          // a CJK character
        {"x\xF0\x9F\x8D\x84y", "\xF0\x9F\x8D\x84"},  // outside the basic plane
        {"\xC3", ""},                                // cut short
        {"\xC3\x28", ""},                            // not a continuation
        {"\xC0\xAF", ""},                            // overlong
        {"\xED\xA0\x80", ""},                        // a surrogate
        {"\xFF", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        const Cp1252Result r = utf8ToCp1252(c.utf8);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.unmappable, c.unmappable);
    }
}

TEST(Codepage, NamesAsShown) {
    Name name{};
    setName(name, "Gr\xFCn   ");
    EXPECT_EQ(nameUtf8(name), "Gr\xC3\xBCn   ");
    EXPECT_EQ(displayName(name), "Gr\xC3\xBCn");
    setName(name, "    ");
    EXPECT_EQ(displayName(name), "");
    setName(name, " a b ");
    EXPECT_EQ(displayName(name), " a b");
}
