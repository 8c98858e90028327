// Byte layouts of the records as stored in saved season files: packed,
// little-endian, int16 integers and IEEE 754 doubles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/records.h"

namespace sporavel::layout {

// The byte counts below are sums of these two sizes and of fixed byte runs, so a stored record has
// no padding between its fields.
constexpr std::size_t kInt16 = 2;
constexpr std::size_t kReal = 8;

// A schedule entry is an int16 day followed by a double dose.
constexpr std::size_t kScheduleEntrySize = kInt16 + kReal;  // 10
// With a 21-byte name (cost sits at offset 21), the assert on 429 holds only for 20 schedule
// entries: 21 + 112 + 4 + 2 + 200 + 2 + 88, which gives the offsets 133, 137, 139, 339 and 341
// listed below.
constexpr std::size_t kFungicideRecordSize =
    kNameSize + 14 * kReal + 4 + kInt16 + kScheduleEntries * kScheduleEntrySize + 2 + 11 * kReal;               // 429
// One subpopulation row is five doubles.
constexpr std::size_t kSubpopulationRowSize = 5 * kReal;                                                        // 40
// Two totals (today, yesterday), the rows and a daily survival: 16 + 40 × 16 + 8 = 664, so the
// assert fixes kMaxSubpopulations at 16 and puts dailySurvival at 656.
constexpr std::size_t kCompartmentSize = 2 * kReal + kMaxSubpopulations * kSubpopulationRowSize + kReal;        // 664
// Two doubles, the int16 release days at 16, seven doubles from 18, three compartments at 74, 738
// and 1402, and a closing double at 2066: 2066 + 8 = 2074.
constexpr std::size_t kLifeCycleBlockSize = 2 * kReal + kInt16 + 7 * kReal + 3 * kCompartmentSize + kReal;      // 2074
constexpr std::size_t kDamageBlockSize = 5 * kReal;                                                             // 40
// 4 + 2 + 8 + 10 + 4 + 8 + 2: two links, the day, the susceptibility double, ten reserved bytes, x
// and y, four drag limits and the window.
constexpr std::size_t kAnchorRecordSize = 2 * kInt16 + kInt16 + kReal + 10 + 2 * kInt16 + 4 * kInt16 + kInt16;  // 38
// previous, next, day, reserved, fungicide[2], dose[2], x, y, dragLimits[4], window
constexpr std::size_t kSprayRecordSize = 4 * kInt16 + 2 * kInt16 + 2 * kReal + 2 * kInt16 + 4 * kInt16 + kInt16;  // 42
// A day record is eleven doubles.
constexpr std::size_t kDayRecordSize = 11 * kReal;                                                                // 88
// Two links, two doubles, four 21-byte names (20 to 104), four doubles (104 to 136), one double
// and the int16 year at 144.
constexpr std::size_t kSummaryRecordSize = 2 * kInt16 + 2 * kReal + 4 * kNameSize + 4 * kReal + kReal + kInt16;   // 146
constexpr std::size_t kColourSize = 4;

// These asserts stop the build when a constant such as kNameSize changes and would shift every
// field of a stored file.
static_assert(kScheduleEntrySize == 10);
static_assert(kFungicideRecordSize == 429);
static_assert(kSubpopulationRowSize == 40);
static_assert(kCompartmentSize == 664);
static_assert(kLifeCycleBlockSize == 2074);
static_assert(kDamageBlockSize == 40);
static_assert(kAnchorRecordSize == 38);
static_assert(kSprayRecordSize == 42);
static_assert(kDayRecordSize == 88);
static_assert(kSummaryRecordSize == 146);

// Field offsets within the records (the ones other code or tests rely on).
namespace fungicide {
// Offsets from the record's start; each double is 8 bytes after the one before, and they agree
// with the sum in kFungicideRecordSize.
constexpr std::size_t name = 0, cost = 21, depositFactor = 29, weatheringRate = 37, ed50SporeMortality = 45,
                      doseResponseSlope = 53, spareParameter = 61, ed50LesionDevelopment = 69, ed50Sporulation = 77,
                      mutationRate = 85, resistanceLevel = 93, fitnessSporeSurvival = 101,
                      fitnessLesionDevelopment = 109, fitnessSporulation = 117, defaultDose = 125, reserved1 = 133,
                      nextSpray = 137, schedule = 139, reserved2 = 339, resistancePercent = 341,
                      resistancePercentYesterday = 349, depositToday = 357, residue = 365, residueYesterday = 373,
                      sporeSurvivalResistant = 381, sporeSurvivalSensitive = 389, lesionInhibitionResistant = 397,
                      lesionInhibitionSensitive = 405, sporulationInhibitionResistant = 413,
                      sporulationInhibitionSensitive = 421;
}
namespace lifecycle {
// inoculumReleaseDays is the only int16, so infectionEfficiency starts at 18 rather than 24; the
// three compartments are 664 bytes apart.
constexpr std::size_t immigrantSporesPerDay = 0, initialInoculum = 8, inoculumReleaseDays = 16,
                      infectionEfficiency = 18, infectiousPeriod = 26, latentPeriod = 34, sporulationRate = 42,
                      sporeDeposition = 50, lesionLimit = 58, overwinteringFactor = 66, spores = 74,
                      latentLesions = 738, sporulatingLesions = 1402, removedLesions = 2066;
}
namespace compartment {
// Relative to a compartment's start: the spores' daily survival lies at 74 + 656 = 730 in the life
// cycle block.
constexpr std::size_t total = 0, totalYesterday = 8, rows = 16, dailySurvival = 656;
}
namespace anchor {
// susceptibility at 6 is a double, so the ten reserved bytes run from 14 to 23.
constexpr std::size_t previous = 0, next = 2, day = 4, susceptibility = 6, reserved = 14, x = 24, y = 26,
                      dragLimits = 28, window = 36;
}
namespace summary {
// fungicideNames holds four 21-byte names and resistancePercent four doubles.
constexpr std::size_t older = 0, newer = 2, profit = 4, lossPercent = 12, fungicideNames = 20, resistancePercent = 104,
                      lesions = 136, year = 144;
}

// Appends little-endian values to a byte buffer.
class Writer {
public:
    void i16(std::int16_t v);
    void u8(std::uint8_t v) { bytes_.push_back(v); }
    void real(double v);
    void raw(const void* data, std::size_t n);
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    // The non-const accessor lets a caller edit or take the finished buffer in place.
    std::vector<std::uint8_t>& bytes() { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

// Reads little-endian values from a byte range; every read is bounds-checked
// and, once a read would run past the end, all further reads fail.
class Reader {
public:
    // Only the pointer is kept, so the byte range must outlive the Reader.
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool i16(std::int16_t& v);
    bool real(double& v);
    bool raw(void* out, std::size_t n);
    bool skip(std::size_t n);
    std::size_t position() const { return pos_; }
    // The number of unread bytes.
    std::size_t remaining() const { return size_ - pos_; }
    bool ok() const { return ok_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

void put(Writer& w, const FungicideRecord& f);
void put(Writer& w, const LifeCycleBlock& b);
void put(Writer& w, const DamageBlock& d);
// The caller tells whether the anchor has neighbours in its list, for the previous and next fields
// at offsets 0 and 2.
void put(Writer& w, const AnchorRecord& a, bool hasPrevious, bool hasNext);
// As for anchors, the flags stand for the older and newer fields at offsets 0 and 2.
void put(Writer& w, const SummaryRecord& r, bool hasOlder, bool hasNewer);
void put(Writer& w, const DayRecord& r);
void put(Writer& w, const Colour& c);

bool get(Reader& r, FungicideRecord& f);
bool get(Reader& r, LifeCycleBlock& b);
bool get(Reader& r, DamageBlock& d);
// Reads a stored anchor point; `hasNext` tells whether another one follows.
bool get(Reader& r, AnchorRecord& a, bool& hasNext);
// Reads a stored summary; `hasOlder` tells whether another (older) one follows.
bool get(Reader& r, SummaryRecord& s, bool& hasOlder);
bool get(Reader& r, DayRecord& d);
bool get(Reader& r, Colour& c);

}  // namespace sporavel::layout
