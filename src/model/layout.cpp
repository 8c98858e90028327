/*
 * Turns model records into little-endian bytes for saved season files and reads them back. Writer
 * appends to its buffer. Reader moves through a fixed span, and any short read clears ok_, after
 * which every later read fails too. Each put and its get list the same fields in the same order,
 * so the two must change together. A get stops at its first failed read and leaves its record
 * partly filled. Linked records (anchors, summaries) are written with 1/0 link flags in place of
 * pointers.
 */
#include "model/layout.h"

#include <cstring>

namespace sporavel::layout {

// Low byte first. For example, -2 becomes 0xFFFE and is written as FE FF.
void Writer::i16(std::int16_t v) {
    auto u = static_cast<std::uint16_t>(v);
    bytes_.push_back(static_cast<std::uint8_t>(u & 0xFF));
    bytes_.push_back(static_cast<std::uint8_t>(u >> 8));
}

// Copies the double's bits into an integer and writes them low byte first, so the file's byte
// order does not depend on the host.
void Writer::real(double v) {
    std::uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

void Writer::raw(const void* data, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + n);
}

bool Reader::i16(std::int16_t& v) {
    std::uint8_t b[2];
    if (!raw(b, 2)) return false;
    // b[1] is promoted to int before the shift, so the high byte is not lost.
    v = static_cast<std::int16_t>(static_cast<std::uint16_t>(b[0] | (b[1] << 8)));
    return true;
}

bool Reader::real(double& v) {
    std::uint8_t b[8];
    if (!raw(b, 8)) return false;
    std::uint64_t u = 0;
    // Runs from byte 7 down, so b[0] ends in the lowest eight bits and mirrors Writer::real.
    for (int i = 7; i >= 0; --i) u = (u << 8) | b[i];
    std::memcpy(&v, &u, sizeof v);
    return true;
}

bool Reader::raw(void* out, std::size_t n) {
    // Tests n against the bytes left, never pos_+n, so a huge n cannot wrap around. Once ok_ is
    // false, every later read fails without touching out.
    if (!ok_ || n > size_ - pos_) {
        ok_ = false;
        return false;
    }
    std::memcpy(out, data_ + pos_, n);
    pos_ += n;
    return true;
}

bool Reader::skip(std::size_t n) {
    // Same bounds rule and sticky failure as raw, but without copying.
    if (!ok_ || n > size_ - pos_) {
        ok_ = false;
        return false;
    }
    pos_ += n;
    return true;
}

namespace {

void putRow(Writer& w, const SubpopulationRow& r) {
    w.real(r.amount);
    w.real(r.flow);
    w.real(r.fungicideSurvival);
    w.real(r.survival);
    w.real(r.fungicideFactor);
}

// Order: total, yesterday's total, every subpopulation row, then dailySurvival.
void putCompartment(Writer& w, const Compartment& c) {
    w.real(c.total);
    w.real(c.totalYesterday);
    for (const auto& row : c.rows) putRow(w, row);
    w.real(c.dailySurvival);
}

bool getRow(Reader& r, SubpopulationRow& row) {
    return r.real(row.amount) && r.real(row.flow) && r.real(row.fungicideSurvival) && r.real(row.survival) &&
           r.real(row.fungicideFactor);
}

bool getCompartment(Reader& r, Compartment& c) {
    if (!r.real(c.total) || !r.real(c.totalYesterday)) return false;
    for (auto& row : c.rows)
        if (!getRow(r, row)) return false;
    return r.real(c.dailySurvival);
}

// A name read from a file always ends within its field.
bool getName(Reader& r, Name& n) {
    if (!r.raw(n.data(), n.size())) return false;
    // Whatever the file holds in the last byte is overwritten with the terminator.
    n[kNameSize - 1] = '\0';
    return true;
}

}  // namespace

// Order: the whole name field, 14 doubles, reserved1, nextSpray, a (day, dose) pair of 10 bytes
// per schedule entry, reserved2, then 11 doubles.
void put(Writer& w, const FungicideRecord& f) {
    w.raw(f.name.data(), f.name.size());
    for (double v : {f.cost, f.depositFactor, f.weatheringRate, f.ed50SporeMortality, f.doseResponseSlope,
                     f.spareParameter, f.ed50LesionDevelopment, f.ed50Sporulation, f.mutationRate, f.resistanceLevel,
                     f.fitnessSporeSurvival, f.fitnessLesionDevelopment, f.fitnessSporulation, f.defaultDose})
        w.real(v);
    w.raw(f.reserved1.data(), f.reserved1.size());
    w.i16(f.nextSpray);
    for (const auto& e : f.schedule) {
        w.i16(e.day);
        w.real(e.dose);
    }
    w.raw(f.reserved2.data(), f.reserved2.size());
    for (double v : {f.resistancePercent, f.resistancePercentYesterday, f.depositToday, f.residue, f.residueYesterday,
                     f.sporeSurvivalResistant, f.sporeSurvivalSensitive, f.lesionInhibitionResistant,
                     f.lesionInhibitionSensitive, f.sporulationInhibitionResistant, f.sporulationInhibitionSensitive})
        w.real(v);
}

// Mirrors put field for field. On a failed read the fields after it keep their earlier values.
bool get(Reader& r, FungicideRecord& f) {
    if (!getName(r, f.name)) return false;
    for (double* v :
         {&f.cost, &f.depositFactor, &f.weatheringRate, &f.ed50SporeMortality, &f.doseResponseSlope, &f.spareParameter,
          &f.ed50LesionDevelopment, &f.ed50Sporulation, &f.mutationRate, &f.resistanceLevel, &f.fitnessSporeSurvival,
          &f.fitnessLesionDevelopment, &f.fitnessSporulation, &f.defaultDose})
        if (!r.real(*v)) return false;
    if (!r.raw(f.reserved1.data(), f.reserved1.size()) || !r.i16(f.nextSpray)) return false;
    for (auto& e : f.schedule)
        if (!r.i16(e.day) || !r.real(e.dose)) return false;
    if (!r.raw(f.reserved2.data(), f.reserved2.size())) return false;
    for (double* v :
         {&f.resistancePercent, &f.resistancePercentYesterday, &f.depositToday, &f.residue, &f.residueYesterday,
          &f.sporeSurvivalResistant, &f.sporeSurvivalSensitive, &f.lesionInhibitionResistant,
          &f.lesionInhibitionSensitive, &f.sporulationInhibitionResistant, &f.sporulationInhibitionSensitive})
        if (!r.real(*v)) return false;
    return true;
}

// In the file the infectious period comes before the latent period; get reads them in that order.
void put(Writer& w, const LifeCycleBlock& b) {
    w.real(b.immigrantSporesPerDay);
    w.real(b.initialInoculum);
    w.i16(b.inoculumReleaseDays);
    for (double v : {b.infectionEfficiency, b.infectiousPeriod, b.latentPeriod, b.sporulationRate, b.sporeDeposition,
                     b.lesionLimit, b.overwinteringFactor})
        w.real(v);
    putCompartment(w, b.spores);
    putCompartment(w, b.latentLesions);
    putCompartment(w, b.sporulatingLesions);
    w.real(b.removedLesions);
}

bool get(Reader& r, LifeCycleBlock& b) {
    if (!r.real(b.immigrantSporesPerDay) || !r.real(b.initialInoculum) || !r.i16(b.inoculumReleaseDays)) return false;
    for (double* v : {&b.infectionEfficiency, &b.infectiousPeriod, &b.latentPeriod, &b.sporulationRate,
                      &b.sporeDeposition, &b.lesionLimit, &b.overwinteringFactor})
        if (!r.real(*v)) return false;
    return getCompartment(r, b.spores) && getCompartment(r, b.latentLesions) &&
           getCompartment(r, b.sporulatingLesions) && r.real(b.removedLesions);
}

void put(Writer& w, const DamageBlock& d) {
    for (double v : {d.maximumCropLoss, d.damageConstant, d.lossFraction, d.lossPercent, d.lossPercentYesterday})
        w.real(v);
}

bool get(Reader& r, DamageBlock& d) {
    return r.real(d.maximumCropLoss) && r.real(d.damageConstant) && r.real(d.lossFraction) && r.real(d.lossPercent) &&
           r.real(d.lossPercentYesterday);
}

// Writes the neighbour links only as 1/0 flags; the reader rebuilds the list from them.
void put(Writer& w, const AnchorRecord& a, bool hasPrevious, bool hasNext) {
    w.i16(hasPrevious ? 1 : 0);
    w.i16(hasNext ? 1 : 0);
    w.i16(a.day);
    w.real(a.susceptibility);
    w.raw(a.reserved.data(), a.reserved.size());
    w.i16(a.x);
    w.i16(a.y);
    for (auto v : a.dragLimits) w.i16(v);
    w.i16(0);  // the marker window means nothing in a file
}

// The previous flag is read only to keep the position in step. The window field takes whatever the
// file holds, which put always writes as 0.
bool get(Reader& r, AnchorRecord& a, bool& hasNext) {
    std::int16_t previous = 0, next = 0;
    if (!r.i16(previous) || !r.i16(next) || !r.i16(a.day) || !r.real(a.susceptibility)) return false;
    if (!r.raw(a.reserved.data(), a.reserved.size()) || !r.i16(a.x) || !r.i16(a.y)) return false;
    for (auto& v : a.dragLimits)
        if (!r.i16(v)) return false;
    if (!r.i16(a.window)) return false;
    hasNext = next != 0;
    return true;
}

// The older/newer flags stand in for the summary list's links.
void put(Writer& w, const SummaryRecord& s, bool hasOlder, bool hasNewer) {
    w.i16(hasOlder ? 1 : 0);
    w.i16(hasNewer ? 1 : 0);
    w.real(s.profit);
    w.real(s.lossPercent);
    for (const auto& n : s.fungicideNames) w.raw(n.data(), n.size());
    for (double v : s.resistancePercent) w.real(v);
    w.real(s.lesions);
    w.i16(s.year);
}

// Only hasOlder is returned; the newer flag is read and dropped.
bool get(Reader& r, SummaryRecord& s, bool& hasOlder) {
    std::int16_t older = 0, newer = 0;
    if (!r.i16(older) || !r.i16(newer) || !r.real(s.profit) || !r.real(s.lossPercent)) return false;
    for (auto& n : s.fungicideNames)
        if (!getName(r, n)) return false;
    for (double& v : s.resistancePercent)
        if (!r.real(v)) return false;
    if (!r.real(s.lesions) || !r.i16(s.year)) return false;
    hasOlder = older != 0;
    return true;
}

// The array lengths fix the record's size; get reads the same arrays in the same order.
void put(Writer& w, const DayRecord& d) {
    for (double v : d.residue) w.real(v);
    for (double v : d.resistance) w.real(v);
    w.real(d.lesions);
    w.real(d.lossPercent);
    w.real(d.susceptibility);
}

bool get(Reader& r, DayRecord& d) {
    for (double& v : d.residue)
        if (!r.real(v)) return false;
    for (double& v : d.resistance)
        if (!r.real(v)) return false;
    return r.real(d.lesions) && r.real(d.lossPercent) && r.real(d.susceptibility);
}

// Single bytes, so byte order does not apply. The fourth byte is written as the colour holds it.
void put(Writer& w, const Colour& c) {
    w.u8(c.red);
    w.u8(c.green);
    w.u8(c.blue);
    w.u8(c.zero);
}

bool get(Reader& r, Colour& c) {
    std::uint8_t b[4];
    // All four bytes are read in one call, so a short file leaves the colour unchanged.
    if (!r.raw(b, 4)) return false;
    c = {b[0], b[1], b[2], b[3]};
    return true;
}

}  // namespace sporavel::layout
