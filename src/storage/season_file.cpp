#include "storage/season_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <optional>

#include "model/document.h"
#include "model/layout.h"
#include "model/lists.h"
#include "model/user_interface.h"
#include "storage/output_file.h"

namespace sporavel::storage {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Encoding

std::vector<std::uint8_t> encodeSeason(const Scenario& s) {
    using layout::put;
    layout::Writer w;
    const int length = std::max<int>(0, s.seasonLength);
    w.bytes().reserve(4192 + 38 * s.anchors.size() + 146 * s.summaries.size() +
                      (s.seasonInProgress ? 88 * (length + 1) + 584 + 42 : 0));

    // Header.
    w.raw(kSignature, kSignatureSize);
    w.i16(kFormatVersion);
    w.i16(0);

    // Items 1 to 11.
    w.i16(s.subpopulationMode);
    w.i16(s.year);
    w.i16(s.seasonLength);
    w.real(s.applicationCost);
    w.real(s.fixedCosts);
    w.real(s.maximumRevenue);
    w.i16(s.selectedFungicides[0]);
    w.i16(s.selectedFungicides[1]);
    // The table always holds the four real fungicides; writing fewer would
    // lose the others.
    const int count = kRealFungicides;
    w.i16(static_cast<std::int16_t>(count));
    for (int f = 1; f <= count; ++f) put(w, s.fungicides[f]);
    put(w, s.lifeCycle);
    put(w, s.damage);

    // Item 12: the susceptibility profile, in day order. The scenario always
    // has points; should the list ever be empty, one zero point keeps the file
    // readable.
    if (s.anchors.empty()) {
        put(w, AnchorRecord{}, false, false);
    } else {
        for (auto it = s.anchors.begin(); it != s.anchors.end(); ++it)
            put(w, *it, it != s.anchors.begin(), std::next(it) != s.anchors.end());
    }

    // Items 13 to 18.
    for (const auto& c : s.curveColours) put(w, c);
    for (auto v : s.curveVisible) w.i16(v);
    w.i16(s.seasonInProgress);
    w.i16(s.seasonFinished);
    w.i16(s.startMonth);
    w.i16(s.startDay);

    // Item 19: the summaries, newest first (at least one, as for the profile).
    if (s.summaries.empty()) {
        put(w, SummaryRecord{}, false, false);
    } else {
        for (std::size_t i = 0; i < s.summaries.size(); ++i) put(w, s.summaries[i], i + 1 < s.summaries.size(), i > 0);
    }

    // Items 20 to 33: the season in progress.
    if (s.seasonInProgress) {
        for (int d = 0; d <= length; ++d)
            put(w, static_cast<std::size_t>(d) < s.dayRecords.size() ? s.dayRecords[d] : DayRecord{});
        w.i16(s.targetDay);
        w.i16(s.currentDay);
        for (const auto* a :
             {&s.inoculumPerStep, &s.subpopSporeSurvival, &s.subpopLesionDevelopment, &s.subpopSporulation})
            for (double v : *a) w.real(v);
        for (double v : s.residueScale) w.real(v);
        w.real(s.lesionScale);
        w.real(s.nextSeasonInoculum);
        w.real(s.plantSusceptibility);
        w.i16(s.sprayDayCount);
        w.real(s.susceptibilitySlope);
        w.i16(s.nextAnchorDay);
    }

    // Items 34 to 39: the result of a finished season.
    if (s.seasonFinished) {
        w.real(s.fungicideCostTotal);
        w.real(s.applicationCostTotal);
        w.real(s.totalCost);
        w.real(s.totalRevenue);
        w.real(s.profit);
        w.i16(s.cannotContinue);
    }
    return std::move(w.bytes());
}

// ---------------------------------------------------------------------------
// Decoding

namespace {

void restoreNoneRecord(FungicideRecord& f) {
    setName(f.name, "None");
    f.cost = f.depositFactor = f.weatheringRate = f.doseResponseSlope = f.spareParameter = f.mutationRate =
        f.resistancePercent = 0.0;
    f.ed50SporeMortality = f.ed50LesionDevelopment = f.ed50Sporulation = 10.0;
    f.resistanceLevel = f.fitnessSporeSurvival = f.fitnessLesionDevelopment = f.fitnessSporulation = 1.0;
    f.schedule.fill(ScheduleEntry{});
}

bool readArray(layout::Reader& r, std::array<double, kMaxSubpopulations>& a) {
    for (double& v : a)
        if (!r.real(v)) return false;
    return true;
}

}  // namespace

DecodeResult decodeSeason(Scenario& s, const std::uint8_t* data, std::size_t size, UserInterface& tell) {
    using layout::get;
    if (size < kSignatureSize || std::memcmp(data, kSignature, kSignatureSize) != 0) return DecodeResult::NotSporavel;
    layout::Reader r(data, size);
    r.skip(kSignatureSize);
    std::int16_t version = 0, zero = 0;
    if (!r.i16(version) || !r.i16(zero)) return DecodeResult::Damaged;
    if (version != kFormatVersion || zero != 0) return DecodeResult::OtherVersion;

    // Items 1 to 8, checked before anything depends on them.
    std::int16_t mode = 0, year = 0, length = 0, count = 0;
    std::array<std::int16_t, 2> selected{};
    double applicationCost = 0, fixedCosts = 0, maximumRevenue = 0;
    if (!r.i16(mode) || !r.i16(year) || !r.i16(length) || !r.real(applicationCost) || !r.real(fixedCosts) ||
        !r.real(maximumRevenue) || !r.i16(selected[0]) || !r.i16(selected[1]) || !r.i16(count))
        return DecodeResult::Damaged;
    if (length < 0 || length > kMaxSeasonLength || count < 1 || count > kRealFungicides) return DecodeResult::Damaged;
    for (auto f : selected)
        if (f < 0 || f > kRealFungicides) return DecodeResult::Damaged;
    s.subpopulationMode = mode;
    s.year = year;
    s.seasonLength = length;
    s.applicationCost = applicationCost;
    s.fixedCosts = fixedCosts;
    s.maximumRevenue = maximumRevenue;
    s.selectedFungicides = selected;
    // Records count+1..4 of a short table keep their values; the table still
    // holds four fungicides, and the next save writes all of them.
    s.fungicideCount = kRealFungicides;

    // Items 9 to 11.
    for (int f = 1; f <= count; ++f)
        if (!get(r, s.fungicides[f])) return DecodeResult::Damaged;
    if (!get(r, s.lifeCycle) || !get(r, s.damage)) return DecodeResult::Damaged;

    // Item 12: the profile, with the chart positions derived afresh.
    freeProfile(s);
    for (bool more = true; more;) {
        AnchorRecord a;
        if (!get(r, a, more)) return DecodeResult::Damaged;
        if (!s.anchors.empty() && a.day <= s.anchors.back().day) return DecodeResult::Damaged;
        if (!createAnchor(s, a.day, a.susceptibility, s.anchors.end(), tell)) return DecodeResult::OutOfMemory;
    }

    // Items 13 to 18.
    for (auto& c : s.curveColours)
        if (!get(r, c)) return DecodeResult::Damaged;
    for (auto& v : s.curveVisible)
        if (!r.i16(v)) return DecodeResult::Damaged;
    if (!r.i16(s.seasonInProgress) || !r.i16(s.seasonFinished) || !r.i16(s.startMonth) || !r.i16(s.startDay))
        return DecodeResult::Damaged;
    // A season is only ever finished while it is in progress.
    if (s.seasonFinished && !s.seasonInProgress) return DecodeResult::Damaged;

    // Item 19: the summaries, keeping the file's order (newest first).
    s.summaries.clear();
    for (bool more = true; more;) {
        SummaryRecord rec;
        if (!get(r, rec, more)) return DecodeResult::Damaged;
        for (auto& n : rec.fungicideNames) setName(n, nameString(n));
        try {
            s.summaries.push_back(rec);
        } catch (const std::bad_alloc&) {
            tell.message("Insufficient memory; can't create summary record.", " Sporavel ", MessageIcon::Stop);
            return DecodeResult::OutOfMemory;
        }
    }

    // Items 20 to 33.
    if (s.seasonInProgress) {
        deriveTracking(s);
        const std::size_t records = static_cast<std::size_t>(length) + 1;
        if (r.remaining() < records * layout::kDayRecordSize) return DecodeResult::Damaged;
        std::vector<DayRecord> days;
        try {
            days.resize(records);
        } catch (const std::bad_alloc&) {
            tell.message("Insufficient memory to load file.\nOperation aborted.\n", "Sporavel", MessageIcon::None);
            return DecodeResult::OutOfMemory;
        }
        for (auto& d : days)
            if (!get(r, d)) return DecodeResult::Damaged;
        s.dayRecords.swap(days);
        if (!r.i16(s.targetDay) || !r.i16(s.currentDay) || !readArray(r, s.inoculumPerStep) ||
            !readArray(r, s.subpopSporeSurvival) || !readArray(r, s.subpopLesionDevelopment) ||
            !readArray(r, s.subpopSporulation))
            return DecodeResult::Damaged;
        for (double& v : s.residueScale)
            if (!r.real(v)) return DecodeResult::Damaged;
        if (!r.real(s.lesionScale) || !r.real(s.nextSeasonInoculum) || !r.real(s.plantSusceptibility) ||
            !r.i16(s.sprayDayCount) || !r.real(s.susceptibilitySlope) || !r.i16(s.nextAnchorDay))
            return DecodeResult::Damaged;
        // The run continues by writing day record currentDay + 1.
        if (s.currentDay < 0 || s.currentDay > length) return DecodeResult::Damaged;
        // The run step divides or multiplies the chart scales by ten until the
        // day's values fit; a lesion divisor of zero or an infinite residue
        // scale never fits. The program itself only writes finite scales, a
        // residue scale of at least 0 and a lesion divisor of at least 1.
        for (double v : s.residueScale)
            if (!(std::isfinite(v) && v >= 0.0)) return DecodeResult::Damaged;
        if (!(std::isfinite(s.lesionScale) && s.lesionScale > 0.0)) return DecodeResult::Damaged;
        // The profile cursor: the point of nextAnchorDay, else the last point.
        int index = 0;
        s.nextAnchor = static_cast<int>(s.anchors.size()) - 1;
        for (const auto& a : s.anchors) {
            if (a.day == s.nextAnchorDay) {
                s.nextAnchor = index;
                break;
            }
            ++index;
        }
    }

    // Items 34 to 39.
    if (s.seasonFinished) {
        if (!r.real(s.fungicideCostTotal) || !r.real(s.applicationCostTotal) || !r.real(s.totalCost) ||
            !r.real(s.totalRevenue) || !r.real(s.profit) || !r.i16(s.cannotContinue))
            return DecodeResult::Damaged;
    } else {
        s.fungicideCostTotal = s.applicationCostTotal = s.totalCost = s.totalRevenue = s.profit = 0.0;
        s.cannotContinue = 0;
    }

    // Nothing follows the last item.
    if (r.remaining() != 0) return DecodeResult::Damaged;

    restoreNoneRecord(s.fungicides[0]);
    return DecodeResult::Ok;
}

DecodeResult decodeSeason(Scenario& s, const std::uint8_t* data, std::size_t size) {
    UserInterface quiet;
    return decodeSeason(s, data, size, quiet);
}

std::string documentNameOf(const std::string& fileName) {
    const auto slash = fileName.find_last_of("/\\");
    std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return name;
}

// ---------------------------------------------------------------------------
// Saving

namespace {

// Encodes the scenario and writes it to `out`, which `open` has prepared.
bool save(Document& d, const std::string& name, OutputFile& out, const std::function<bool()>& open) {
    Scenario& s = d.scenario;
    std::vector<std::uint8_t> bytes;
    try {
        bytes = encodeSeason(s);
    } catch (const std::bad_alloc&) {
        ui(d).message("Insufficient memory; can't save.", " Sporavel ", MessageIcon::Stop);
        return false;
    }
    if (!(open() && out.write(bytes.data(), bytes.size()) && out.commit())) {
        ui(d).message("Cannot write file " + name + "\n(" + out.reason() + ")\nThe scenario was not saved.", "Sporavel",
                      MessageIcon::Stop);
        return false;
    }
    s.scenarioModified = 0;
    return true;
}

}  // namespace

bool saveSeason(Document& d, const std::string& path) {
    OutputFile out;
    return save(d, path, out, [&] { return out.open(path); });
}

bool saveSeasonToDescriptor(Document& d, int descriptor, const std::string& name) {
    OutputFile out;
    return save(d, name, out, [&] {
        out.attach(descriptor);
        return true;
    });
}

// ---------------------------------------------------------------------------
// Loading

namespace {

enum class ReadResult { Ok, CannotOpen, TooLarge };

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Reads the whole of `file`, which is closed on every way out, a failed
// allocation included.
ReadResult readWholeFile(File file, std::vector<std::uint8_t>& bytes) {
    std::FILE* f = file.get();
    if (!f) return ReadResult::CannotOpen;
    ReadResult result = ReadResult::Ok;
    std::uint8_t chunk[65536];
    for (;;) {
        const std::size_t n = std::fread(chunk, 1, sizeof chunk, f);
        if (n > 0) {
            if (bytes.size() + n > kMaxFileSize) {
                result = ReadResult::TooLarge;
                break;
            }
            bytes.insert(bytes.end(), chunk, chunk + n);
        }
        if (n < sizeof chunk) {
            if (std::ferror(f)) result = ReadResult::CannotOpen;  // e.g. a directory
            break;
        }
    }
    return result;
}

void refreshAfterLoad(Document& d) {
    const Scenario& s = d.scenario;
    UserInterface& u = ui(d);
    // The help topic of the state just loaded, for the window as it learns
    // of the load: no season before the first (year 0 or 1), between
    // seasons after it, a season running or finished.
    if (!s.seasonInProgress) d.baseHelpContext = s.year <= 1 ? topic::kNoSeason : topic::kFinished;
    else d.baseHelpContext = s.seasonFinished ? topic::kFinished : topic::kRunning;
    d.helpContext = d.baseHelpContext;
    u.refreshViewMenu();
    u.refreshMenuState();
    if (s.seasonInProgress) {
        for (int i = 0; i < 4; ++i) u.relabelResidueItem(i);
        u.relabelLesionItem();
    }
    u.setTitle("Sporavel - " + d.documentName);
    u.repaint();
}

// Reads the file that `openFile` opens and replaces the scenario with it.
bool load(Document& d, const std::function<File()>& openFile, const std::string& resolvedPath,
          const std::string& documentPath) {
    Scenario& s = d.scenario;
    UserInterface& u = ui(d);
    const std::string damaged = documentPath + "\nis damaged or incomplete.\nCannot open.";
    try {
        std::vector<std::uint8_t> bytes;
        switch (readWholeFile(openFile(), bytes)) {
            case ReadResult::Ok: break;
            case ReadResult::CannotOpen:
                u.message("Cannot open file " + documentPath, " Sporavel ", MessageIcon::Warning);
                return false;
            case ReadResult::TooLarge: u.message(damaged, " Sporavel ", MessageIcon::Stop); return false;
        }

        // Read into a copy, so that a refused file leaves the scenario as it was.
        Scenario fresh = s;
        switch (decodeSeason(fresh, bytes.data(), bytes.size(), u)) {
            case DecodeResult::Ok: break;
            case DecodeResult::NotSporavel:
                u.message(documentPath + "\nis not a Sporavel document.", " Sporavel ", MessageIcon::Stop);
                return false;
            case DecodeResult::OtherVersion:
                u.message(documentPath + "\nwas created by a different version of Sporavel.\nCannot open.",
                          " Sporavel ", MessageIcon::Stop);
                return false;
            case DecodeResult::Damaged: u.message(damaged, " Sporavel ", MessageIcon::Stop); return false;
            case DecodeResult::OutOfMemory: return false;  // reported where it happened
        }

        s = std::move(fresh);
        ++d.scenarioGeneration;
        u.scenarioReplaced();
    } catch (const std::bad_alloc&) {
        u.message("Insufficient memory; can't load file.", " Sporavel ", MessageIcon::Stop);
        return false;
    }

    d.documentPath = documentPath;
    d.resolvedPath = resolvedPath;
    d.documentName = documentNameOf(documentPath);
    if (s.seasonInProgress) {
        d.scrollDay = s.targetDay;
        rebuildSprayList(s, u);
    }
    d.log.headerWritten = false;
    s.scenarioModified = 0;
    refreshAfterLoad(d);
    return true;
}

}  // namespace

bool loadSeason(Document& d, const std::string& resolvedPath, const std::string& documentPath) {
    return load(
        d, [&] { return File(std::fopen(resolvedPath.c_str(), "rb"), &std::fclose); }, resolvedPath, documentPath);
}

bool loadSeasonFromDescriptor(Document& d, int descriptor, const std::string& documentPath) {
    return load(
        d,
        [&] {
            // A copy of the descriptor, so that closing the file leaves it open.
            const int copy = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
            File file(copy >= 0 ? ::fdopen(copy, "rb") : nullptr, &std::fclose);
            if (copy >= 0 && !file) ::close(copy);
            return file;
        },
        documentPath, documentPath);
}

// ---------------------------------------------------------------------------
// The start-up scenario

namespace {

// A file that can be handed to loadSeason: it exists and is not a directory.
bool isCandidate(const fs::path& p) {
    std::error_code ec;
    const auto st = fs::status(p, ec);
    return !ec && fs::exists(st) && !fs::is_directory(st);
}

std::string resolved(const fs::path& p) {
    std::error_code ec;
    const fs::path abs = fs::absolute(p, ec);
    return (ec ? p : abs).lexically_normal().string();
}

// A name with a directory part is taken as it is; a bare name is looked for in
// the current directory, then in the program's directory.
std::optional<std::string> lookUp(const std::string& name, const std::string& programDir) {
    if (name.find('/') != std::string::npos) {
        if (isCandidate(name)) return resolved(name);
        return std::nullopt;
    }
    if (isCandidate(name)) return resolved(name);
    if (!programDir.empty()) {
        const fs::path p = fs::path(programDir) / name;
        if (isCandidate(p)) return resolved(p);
    }
    return std::nullopt;
}

}  // namespace

bool openStartupScenario(Document& d, const std::string& name, const std::string& programDir) {
    if (!name.empty()) {
        if (const auto found = lookUp(name, programDir)) {
            if (loadSeason(d, *found, name)) return true;
        } else {
            ui(d).message("Cannot open file " + name, "Sporavel", MessageIcon::Warning);
        }
    }
    const auto found = lookUp(kStartupName, programDir);
    if (!found) return false;
    return loadSeason(d, *found, kStartupName);
}

}  // namespace sporavel::storage
