// The byte layouts of the records: sizes, field offsets, little-endian
// encoding and reading back.
#include <gtest/gtest.h>

#include <cstring>

#include "model/layout.h"

using namespace sporavel;
using namespace sporavel::layout;

namespace {

// Reads a double at a byte offset with Reader, so the Writer's layout is checked through the same
// decoding. A read past the end fails the expectation and returns 0.
double realAt(const std::vector<std::uint8_t>& b, std::size_t offset) {
    Reader r(b.data() + offset, b.size() - offset);
    double v = 0;
    EXPECT_TRUE(r.real(v));
    return v;
}

// Builds a 16-bit value from the low byte and then the high byte without Reader, so it checks the
// little-endian order directly; at() throws if the offset is past the end.
std::int16_t i16At(const std::vector<std::uint8_t>& b, std::size_t offset) {
    return static_cast<std::int16_t>(b.at(offset) | (b.at(offset + 1) << 8));
}

}  // namespace

TEST(Layout, IntegersAndRealsAreLittleEndian) {
    Writer w;
    w.i16(-2);
    w.real(1.0);
    // Two bytes for -2, low byte first, then eight bytes for 1.0, low byte first, with no gap
    // between them.
    const std::vector<std::uint8_t> expected{0xFE, 0xFF, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
    EXPECT_EQ(w.bytes(), expected);
}

TEST(Layout, FungicideRecordFieldsSitAtTheirOffsets) {
    FungicideRecord f;
    setName(f.name, "Benzimidazole");
    f.cost = 5.5;
    f.depositFactor = 6.5;
    f.ed50SporeMortality = 7.5;
    f.mutationRate = 8.5;
    f.defaultDose = 9.5;
    f.nextSpray = 17;
    f.schedule[0] = {3, 0.25};
    f.schedule[19] = {99, 0.75};
    f.resistancePercent = 10.5;
    f.sporulationInhibitionSensitive = 11.5;
    Writer w;
    put(w, f);
    const auto& b = w.bytes();
    ASSERT_EQ(b.size(), kFungicideRecordSize);
    // The name sits at offset 0; reading it as a C string needs a zero byte after Benzimidazole
    // inside the record.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data())), "Benzimidazole");
    EXPECT_EQ(realAt(b, fungicide::cost), 5.5);
    EXPECT_EQ(realAt(b, fungicide::depositFactor), 6.5);
    EXPECT_EQ(realAt(b, fungicide::ed50SporeMortality), 7.5);
    EXPECT_EQ(realAt(b, fungicide::mutationRate), 8.5);
    EXPECT_EQ(realAt(b, fungicide::defaultDose), 9.5);
    EXPECT_EQ(i16At(b, fungicide::nextSpray), 17);
    EXPECT_EQ(i16At(b, fungicide::schedule), 3);
    // A schedule entry is a 16-bit day followed directly by its double dose, and entries lie
    // kScheduleEntrySize apart.
    EXPECT_EQ(realAt(b, fungicide::schedule + 2), 0.25);
    EXPECT_EQ(i16At(b, fungicide::schedule + 19 * kScheduleEntrySize), 99);
    EXPECT_EQ(realAt(b, fungicide::resistancePercent), 10.5);
    EXPECT_EQ(realAt(b, fungicide::sporulationInhibitionSensitive), 11.5);

    FungicideRecord back;
    Reader r(b.data(), b.size());
    // Reading back must use up exactly the record's bytes, and writing the record that was read
    // gives the same bytes again.
    ASSERT_TRUE(get(r, back));
    EXPECT_EQ(r.remaining(), 0u);
    Writer again;
    put(again, back);
    EXPECT_EQ(again.bytes(), b);
}

TEST(Layout, LifeCycleAndDamageBlocks) {
    LifeCycleBlock lc;
    lc.initialInoculum = 5000;
    lc.inoculumReleaseDays = 35;
    lc.infectionEfficiency = 0.1;
    lc.overwinteringFactor = 3;
    lc.spores.total = 1.25;
    lc.spores.rows[15].fungicideFactor = 2.25;
    lc.spores.dailySurvival = 0.5;
    lc.latentLesions.total = 3.25;
    lc.sporulatingLesions.rows[0].amount = 4.25;
    lc.removedLesions = 5.25;
    Writer w;
    put(w, lc);
    const auto& b = w.bytes();
    ASSERT_EQ(b.size(), kLifeCycleBlockSize);
    EXPECT_EQ(realAt(b, lifecycle::initialInoculum), 5000);
    EXPECT_EQ(i16At(b, lifecycle::inoculumReleaseDays), 35);
    EXPECT_EQ(realAt(b, lifecycle::infectionEfficiency), 0.1);
    EXPECT_EQ(realAt(b, lifecycle::overwinteringFactor), 3);
    EXPECT_EQ(realAt(b, lifecycle::spores + compartment::total), 1.25);
    // Subpopulation rows lie kSubpopulationRowSize apart inside the compartment.
    EXPECT_EQ(realAt(b, lifecycle::spores + compartment::rows + 15 * kSubpopulationRowSize + 32), 2.25);
    EXPECT_EQ(realAt(b, lifecycle::spores + compartment::dailySurvival), 0.5);
    // A compartment's total is its first field, at the compartment's own offset.
    EXPECT_EQ(realAt(b, lifecycle::latentLesions), 3.25);
    EXPECT_EQ(realAt(b, lifecycle::sporulatingLesions + compartment::rows), 4.25);
    EXPECT_EQ(realAt(b, lifecycle::removedLesions), 5.25);

    DamageBlock d{0.08, 680000, 0.5, 50, 49};
    Writer dw;
    put(dw, d);
    ASSERT_EQ(dw.bytes().size(), kDamageBlockSize);
    // The fifth value is 32 bytes in, so each of the four before it takes 8 bytes.
    EXPECT_EQ(realAt(dw.bytes(), 32), 49);
}

TEST(Layout, AnchorAndSummaryRecordsCarryTheirLinkFlags) {
    AnchorRecord a;
    a.day = 140;
    a.susceptibility = 75.5;
    a.x = 3000;
    a.y = 345;
    a.dragLimits = {1, 2, 3, 4};
    Writer w;
    // The two flags are the previous and next links: a set flag is written as a nonzero 16-bit
    // value, a clear one as 0.
    put(w, a, true, false);
    const auto& b = w.bytes();
    ASSERT_EQ(b.size(), kAnchorRecordSize);
    EXPECT_NE(i16At(b, anchor::previous), 0);
    EXPECT_EQ(i16At(b, anchor::next), 0);
    EXPECT_EQ(i16At(b, anchor::day), 140);
    EXPECT_EQ(realAt(b, anchor::susceptibility), 75.5);
    EXPECT_EQ(i16At(b, anchor::x), 3000);
    EXPECT_EQ(i16At(b, anchor::dragLimits + 6), 4);
    bool hasNext = true;
    AnchorRecord back;
    Reader r(b.data(), b.size());
    // hasNext starts true, so the test can see the read clear it from the zero next link.
    ASSERT_TRUE(get(r, back, hasNext));
    EXPECT_FALSE(hasNext);

    SummaryRecord s;
    s.profit = -2.5;
    s.lossPercent = 12.5;
    setName(s.fungicideNames[1], "Sterol-inhibitor");
    s.resistancePercent[3] = 99.5;
    s.lesions = 1e6;
    s.year = 7;
    Writer sw;
    put(sw, s, true, false);
    const auto& sb = sw.bytes();
    ASSERT_EQ(sb.size(), kSummaryRecordSize);
    EXPECT_NE(i16At(sb, summary::older), 0);
    EXPECT_EQ(realAt(sb, summary::profit), -2.5);
    EXPECT_EQ(realAt(sb, summary::lossPercent), 12.5);
    // The second name starts one kNameSize after the first.
    EXPECT_STREQ(reinterpret_cast<const char*>(sb.data() + summary::fungicideNames + kNameSize), "Sterol-inhibitor");
    // Entry 3 of the resistance percentages, three 8-byte doubles in.
    EXPECT_EQ(realAt(sb, summary::resistancePercent + 24), 99.5);
    EXPECT_EQ(realAt(sb, summary::lesions), 1e6);
    EXPECT_EQ(i16At(sb, summary::year), 7);
}

TEST(Layout, ReaderRefusesToRunPastTheEnd) {
    // One byte short of a day record.
    std::vector<std::uint8_t> bytes(kDayRecordSize - 1);
    Reader r(bytes.data(), bytes.size());
    DayRecord d;
    EXPECT_FALSE(get(r, d));
    std::int16_t v = 0;
    EXPECT_FALSE(r.i16(v));  // stays failed
    EXPECT_FALSE(r.ok());
}

TEST(Layout, NamesReadFromAFileAlwaysEndWithinTheirField) {
    // A record made only of A bytes has no zero in its name field; the name read still ends after
    // its 20 characters instead of running into the fields that follow.
    std::vector<std::uint8_t> bytes(kFungicideRecordSize, 'A');
    Reader r(bytes.data(), bytes.size());
    FungicideRecord f;
    ASSERT_TRUE(get(r, f));
    EXPECT_EQ(nameString(f.name), std::string(20, 'A'));
}
