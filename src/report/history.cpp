/*
 * Rebuilds the season history from the summary records and writes it as CSV. seasonHistory walks
 * the newest-first summaries backwards. It classifies each record as a normal end, a gap, or the
 * current season's record, which may be left out. Values come from the record itself (valuesOf)
 * or, for an out-of-control end, from the live scenario (outOfControlValues). totalProfit sums the
 * years that have values, and historyCsv writes one line per year with four fixed name/resistance
 * slots.
 */
#include "report/history.h"

#include <algorithm>

#include "model/scenario.h"
#include "report/day_records.h"
#include "storage/text_output.h"

namespace sporavel::report {

const char kHistoryCsvHeader[] =
    "year,season,loss_percent,lesions,profit,fungicide_1,resistance_1,fungicide_2,resistance_2,"
    "fungicide_3,resistance_3,fungicide_4,resistance_4\n";

namespace {

constexpr int kSlots = 4;

// True when the season end never filled the record.
bool allZero(const SummaryRecord& r) {
    // Every field must be zero, names byte by byte, for the record to count as unfilled; a record
    // with only its year set counts as filled.
    if (r.profit != 0.0 || r.lossPercent != 0.0 || r.lesions != 0.0 || r.year != 0) return false;
    for (const Name& n : r.fungicideNames)
        if (std::any_of(n.begin(), n.end(), [](char c) { return c != '\0'; })) return false;
    return std::all_of(r.resistancePercent.begin(), r.resistancePercent.end(), [](double v) { return v == 0.0; });
}

std::string trimmed(const std::string& text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    const auto first = std::find_if_not(text.begin(), text.end(), blank);
    // The reverse search stops at first, so an all-blank text gives an empty string rather than a
    // crossed range.
    const auto last = std::find_if_not(text.rbegin(), std::string::const_reverse_iterator(first), blank).base();
    return std::string(first, last);
}

// The values of the season that got out of control: its last day and its
// money, and the fungicides tracked as the season end records them.
SeasonValues outOfControlValues(const Scenario& s) {
    SeasonValues v;
    // A negative currentDay is read as day 0; when that day has no record, the damage block and
    // totalLesions supply the values.
    const std::size_t last = static_cast<std::size_t>(std::max(0, static_cast<int>(s.currentDay)));
    if (last < s.dayRecords.size()) {
        v.lossPercent = s.dayRecords[last].lossPercent;
        v.lesions = s.dayRecords[last].lesions;
    } else {
        v.lossPercent = s.damage.lossPercent;
        v.lesions = s.totalLesions;
    }
    v.profit = s.profit;
    auto record = [&](int f) {
        v.resistance.push_back({historyName(s.fungicides[f].name), s.fungicides[f].resistancePercent});
    };
    if (s.subpopulationMode) {
        for (int f = 1; f <= 4; ++f) record(f);
    } else {
        // Only numbers 1..4 are taken, so 0 ("none") is dropped and the selection order is kept.
        for (int f : s.selectedFungicides)
            if (f > 0 && f <= 4) record(f);
    }
    return v;
}

SeasonValues valuesOf(const SummaryRecord& r) {
    SeasonValues v;
    v.lossPercent = r.lossPercent;
    v.lesions = r.lesions;
    v.profit = r.profit;
    // The season end packs the tracked fungicides from slot 0; a slot it did
    // not use has no name and no resistance.
    for (int i = 0; i < kSlots; ++i) {
        const std::string name = nameString(r.fungicideNames[i]);
        // A slot counts as used when it has a name or a nonzero resistance; an unnamed slot with
        // resistance is kept with an empty name.
        if (!name.empty() || r.resistancePercent[i] != 0.0)
            v.resistance.push_back({trimmed(name), r.resistancePercent[i]});
    }
    return v;
}

// A CSV field: quoted when it holds a separator, a quote or a line break.
void appendText(std::string& line, const std::string& text) {
    // A field needing quotes is wrapped and its quotes doubled: A "B", C becomes "A ""B"", C".
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        line += text;
        return;
    }
    line += '"';
    for (char c : text) {
        if (c == '"') line += '"';
        line += c;
    }
    line += '"';
}

}  // namespace

std::string historyName(const Name& field) { return trimmed(nameString(field)); }

std::vector<HistoryYear> seasonHistory(const Scenario& s) {
    std::vector<HistoryYear> history;
    history.reserve(s.summaries.size());
    // Starts at 0, so a first record with no year of its own becomes year 1.
    int previousYear = 0;
    // From the oldest record (the back of the list) to the newest (its front).
    for (auto it = s.summaries.rbegin(); it != s.summaries.rend(); ++it) {
        const SummaryRecord& r = *it;
        // The front of the deque is visited last, so only that record is the newest.
        const bool newest = std::next(it) == s.summaries.rend();
        HistoryYear y;
        if (!allZero(r)) {
            // A filled record with year 0 still takes the year after its predecessor.
            y.year = r.year != 0 ? r.year : previousYear + 1;
            y.end = SeasonEnd::Normal;
            y.values = valuesOf(r);
        } else if (!newest) {
            y.year = previousYear + 1;
            y.end = SeasonEnd::NotEnded;
        } else if (s.seasonInProgress) {
            y.year = s.year;
            if (!s.seasonFinished) {
                y.end = SeasonEnd::InProgress;
            } else if (endedOutOfControl(s)) {
                y.end = SeasonEnd::OutOfControl;
                y.values = outOfControlValues(s);
            } else {
                y.end = SeasonEnd::NotEnded;
            }
        } else {
            // A skipped record does not advance previousYear.
            continue;  // belongs to no season
        }
        previousYear = y.year;
        history.push_back(std::move(y));
    }
    return history;
}

// All four flags must agree before the threshold is tested; with lesionLimit 1000, a carried
// inoculum of 950 or more counts as out of control.
bool endedOutOfControl(const Scenario& s) {
    // A season stopped with numbers out of range carries no inoculum over.
    return s.seasonInProgress && s.seasonFinished && s.cannotContinue && !s.numbersOutOfRange &&
           0.95 * s.lifeCycle.lesionLimit <= s.nextSeasonInoculum;
}

ProfitTotal totalProfit(const std::vector<HistoryYear>& history, int last) {
    ProfitTotal total;
    // last is clamped to the final index; a negative last or an empty history sums nothing, and
    // gap years add neither profit nor a season.
    const int end = std::min(last, static_cast<int>(history.size()) - 1);
    for (int i = 0; i <= end; ++i) {
        if (!history[static_cast<std::size_t>(i)].values) continue;
        total.profit += history[static_cast<std::size_t>(i)].values->profit;
        ++total.seasons;
    }
    return total;
}

const char* seasonEndText(SeasonEnd end) {
    switch (end) {
        case SeasonEnd::Normal: return "ended";
        case SeasonEnd::OutOfControl: return "out_of_control";
        case SeasonEnd::NotEnded: return "not_ended";
        case SeasonEnd::InProgress: return "in_progress";
    }
    // Reached only for a value outside the four enumerators, since each case returns.
    return "";
}

std::string historyCsv(const std::vector<HistoryYear>& history) {
    std::string csv = kHistoryCsvHeader;
    for (const HistoryYear& y : history) {
        csv += std::to_string(y.year);
        csv += ',';
        csv += seasonEndText(y.end);
        if (y.values) {
            for (double v : {y.values->lossPercent, y.values->lesions, y.values->profit}) {
                csv += ',';
                storage::appendShortest(csv, v);
            }
        } else {
            // Three empty fields stand for loss_percent, lesions and profit so the later columns
            // stay aligned.
            csv += ",,,";
        }
        const std::size_t tracked = y.values ? y.values->resistance.size() : 0;
        // Always four slots of two fields each; an unused slot writes two empty fields.
        for (std::size_t i = 0; i < static_cast<std::size_t>(kSlots); ++i) {
            csv += ',';
            if (i < tracked) {
                appendText(csv, y.values->resistance[i].name);
                csv += ',';
                storage::appendShortest(csv, y.values->resistance[i].percent);
            } else {
                csv += ',';
            }
        }
        csv += '\n';
    }
    return csv;
}

std::string historyCsv(const Scenario& s) { return historyCsv(seasonHistory(s)); }

}  // namespace sporavel::report
