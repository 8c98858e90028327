// The text of the plain-text report: the season header, the fungicide
// characteristics, the daily rows and the season summary. Every line ends in
// CR LF. Nothing here touches a file; log.cpp appends the texts.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "model/dates.h"
#include "model/scenario.h"
#include "report/log.h"

namespace sporavel::report {

namespace {

// Appends printf-style formatted text to `out`, however long it turns out
// ("%lf" of a huge double runs to hundreds of characters).
#if defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
void appendf(std::string& out, const char* format, ...) {
    // Measures the text with a null, zero-length vsnprintf first, then formats into the grown
    // string. A result of zero length, or a negative count from an encoding error, appends
    // nothing.
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf uses up `args`, so the second call needs this untouched copy.
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n > 0) {
        const std::size_t old = out.size();
        // The extra byte holds the terminating NUL that vsnprintf always writes; the resize two
        // lines down trims it off again.
        out.resize(old + static_cast<std::size_t>(n) + 1);
        std::vsnprintf(out.data() + old, static_cast<std::size_t>(n) + 1, format, again);
        out.resize(old + static_cast<std::size_t>(n));
    }
    va_end(again);
}

// Only numbers 1 through kRealFungicides count as real fungicides, so slot 0 and anything larger
// are skipped wherever this check is used.
bool isFungicide(int f) { return f >= 1 && f <= kRealFungicides; }

std::string name(const Scenario& s, int f) { return nameString(s.fungicides[f].name); }

// The fungicides of the daily table's columns (and of the header's
// characteristics blocks): all four with 16 subpopulations, otherwise the
// selected ones in slot order. A slot holding no real fungicide number is
// treated as empty.
std::vector<int> fungicideColumns(const Scenario& s) {
    std::vector<int> columns;
    if (s.subpopulationMode) {
        // In subpopulation mode every real fungicide gets a column, whether or not it is selected.
        for (int f = 1; f <= kRealFungicides; ++f) columns.push_back(f);
    } else {
        for (int f : s.selectedFungicides)
            if (isFungicide(f)) columns.push_back(f);
    }
    return columns;
}

const char* const kBanner[] = {
    "*******************************************************************************\r\n",
    "*                                                                             *\r\n",
    "*              Selection of a Fungicide Resistant Plant Pathogen              *\r\n",
    "*                in Response to the Application of Fungicides                 *\r\n",
    "*                                                                             *\r\n",
    "*                                  SPORAVEL                                   *\r\n",
    "*                                                                             *\r\n",
    "*                                Version 6.1                                  *\r\n",
    "*                                                                             *\r\n",
};

// Indexed by tm_wday (0 is Sunday) and tm_mon (0 is January).
const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The first schedule entry in use, or kScheduleEntries when there is none.
int firstScheduledEntry(const FungicideRecord& F) {
    for (int i = 0; i < kScheduleEntries; ++i)
        if (F.schedule[i].day != 0) return i;
    return kScheduleEntries;
}

void appendScheduleEntry(std::string& out, const FungicideRecord& F, int index) {
    // An index past the table prints 19 blanks, the same width as a filled entry (1+3+4+6+5), so
    // the columns beside it stay aligned.
    if (index < kScheduleEntries) appendf(out, " %3d    %6.3lf     ", F.schedule[index].day, F.schedule[index].dose);
    else out += "                   ";
}

}  // namespace

std::string dateTimeText(const std::tm& local) {
    const int wday = local.tm_wday;
    const int mon = local.tm_mon;
    const char* weekday = wday >= 0 && wday < 7 ? kWeekdays[wday] : "???";
    const char* month = mon >= 0 && mon < 12 ? kMonths[mon] : "???";
    const int hour = local.tm_hour;
    const bool pm = hour >= 12;
    // Hour 0 stays 0 and is shown as "0:MM a.m.". Hour 12 stays 12 with "p.m.", and hour 14
    // becomes "2:MM p.m.".
    const int dial = hour > 12 ? hour - 12 : hour;
    std::string text;
    appendf(text, "%s. %d %s %d, %d:%02d %s", weekday, local.tm_mday, month, local.tm_year + 1900, dial, local.tm_min,
            pm ? "p.m." : "a.m.");
    if (dial < 10) text += ' ';
    if (local.tm_mday < 10) text += ' ';
    return text;
}

std::string bannerDateTime() {
    std::tm local{};
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
        // A plain decimal count of seconds; anything else is ignored.
        bool digits = *epoch != '\0';
        // An empty value leaves `digits` false, so it falls through to the current time.
        for (const char* p = epoch; *p; ++p)
            if (*p < '0' || *p > '9') digits = false;
        if (digits) {
            errno = 0;
            char* end = nullptr;
            // A value too large for unsigned long long sets errno to ERANGE, which the check below
            // rejects.
            const unsigned long long seconds = std::strtoull(epoch, &end, 10);
            // Comparing the cast back against `seconds` rejects any count that time_t cannot hold
            // unchanged.
            const auto instant = static_cast<std::time_t>(seconds);
            // Only instants whose year has four digits keep the text at 28 characters.
            if (errno == 0 && *end == '\0' && instant >= 0 && static_cast<unsigned long long>(instant) == seconds &&
                localtime_r(&instant, &local) && local.tm_year + 1900 >= 1000 && local.tm_year + 1900 <= 9999)
                return dateTimeText(local);
        }
    }
    const std::time_t now = std::time(nullptr);
    // When the local time cannot be computed, 28 blanks keep the banner line at its usual width.
    if (!localtime_r(&now, &local)) return std::string(28, ' ');
    return dateTimeText(local);
}

std::string fungicideCharacteristicsText(const Scenario& s, int f) {
    // Any record index from 0 to kFungicideRecords-1 is accepted, not only the real fungicides;
    // other indices give an empty text.
    if (f < 0 || f >= kFungicideRecords) return {};
    const FungicideRecord& F = s.fungicides[f];
    std::string out;
    appendf(out, "%s Characteristics\r\n", nameString(F.name).c_str());
    // The underline matches the title's length without its CR LF. For example, "Foo
    // Characteristics" (19 characters) gets 19 dashes.
    out.append(out.size() - 2, '-');
    out += "\r\n";
    appendf(out, "Cost: %-5.2lf\r\n", F.cost);
    appendf(out, "Dose -> Deposit Factor: %-4.2lf\r\n", F.depositFactor);
    appendf(out, "Weathering Rate: %-4.2lf\r\n", F.weatheringRate);
    appendf(out, "ED50 Spore Mortality: %-4.2lf\r\n", F.ed50SporeMortality);
    appendf(out, "Dose-Response Slope: %-4.2lf\r\n", F.doseResponseSlope);
    appendf(out, "ED50 Inhib. of Lesion Devel.: %-4.2lf\r\n", F.ed50LesionDevelopment);
    appendf(out, "ED50 Inhib. of Sporulation: %-4.2lf\r\n", F.ed50Sporulation);
    appendf(out, "Mutation Rate: %-8.4lf\r\n", F.mutationRate);
    appendf(out, "Resistance Level: %-5.2lf\r\n", F.resistanceLevel);
    out += "Fitness of Resistant Biotype\r\n";
    appendf(out, "     Spore Survival: %-4.2lf\r\n", F.fitnessSporeSurvival);
    appendf(out, "     Lesion Development: %-4.2lf\r\n", F.fitnessLesionDevelopment);
    appendf(out, "     Sporulation: %-4.2lf\r\n", F.fitnessSporulation);
    out += "\r\n";
    return out;
}

std::string headerText(const Scenario& s, const std::string& dateTime) {
    std::string out = "\r\n\r\n";
    for (const char* line : kBanner) out += line;
    appendf(out, "*                         %s                        *\r\n", dateTime.c_str());
    out += kBanner[1];
    out += kBanner[0];

    out += "\r\n----------\r\nFUNGICIDES\r\n----------\r\n\r\n";
    std::vector<int> selected;
    for (int f : s.selectedFungicides)
        if (isFungicide(f)) selected.push_back(f);
    // Only the first two valid selections are named in this sentence.
    if (selected.empty()) out += "No fungicides are selected.\r\n\r\n";
    else if (selected.size() == 1) appendf(out, "Selected fungicide is %s.\r\n\r\n", name(s, selected[0]).c_str());
    else
        appendf(out, "Selected fungicides are %s and %s.\r\n\r\n", name(s, selected[0]).c_str(),
                name(s, selected[1]).c_str());
    const std::vector<int> columns = fungicideColumns(s);
    for (int f : columns) out += fungicideCharacteristicsText(s, f);

    out += "------\r\nFUNGUS\r\n------\r\n\r\n";
    out += "Fungicide               % Resistance\r\n";
    out += "---------               ------------\r\n";
    for (int f = 1; f <= kRealFungicides; ++f) {
        // Once the season has rows, the percentage comes from day 0's record; before that, from
        // the fungicide's stored value. Day records are indexed from 0 for fungicide 1, hence f -
        // 1.
        const double resistance =
            s.dayRecords.empty() ? s.fungicides[f].resistancePercent : s.dayRecords[0].resistance[f - 1];
        // %-24.24s pads or cuts the name to exactly 24 columns, so the percentage column lines up.
        appendf(out, "%-24.24s%-6.4lf\r\n", name(s, f).c_str(), resistance);
    }
    out += "\r\n";
    const LifeCycleBlock& lc = s.lifeCycle;
    appendf(out, "This season's initial inoculum is %lg spores released over %d days.\r\n", lc.initialInoculum,
            lc.inoculumReleaseDays);
    appendf(out, "%lg spores per day will blow in from other areas throughout the season.\r\n",
            lc.immigrantSporesPerDay);
    out += "\r\nFungus Life Cycle:\r\n------------------\r\n";
    appendf(out, "Infection Efficiency: %-8.6lf\r\n", lc.infectionEfficiency);
    appendf(out, "Latent Period: %-5.2lf\r\n", lc.latentPeriod);
    appendf(out, "Infectious Period: %-4.1lf\r\n", lc.infectiousPeriod);
    appendf(out, "Sporulation Rate: %-10lg\r\n", lc.sporulationRate);
    appendf(out, "Spore Deposition: %-6.4lf\r\n", lc.sporeDeposition);
    appendf(out, "Lesion Limit: %-10lg\r\n", lc.lesionLimit);
    appendf(out, "Overwintering Factor: %-4.0lf\r\n", lc.overwinteringFactor);
    out += "Daily Survival Rates\r\n";
    appendf(out, "     Spores: %-6.4lf\r\n", lc.spores.dailySurvival);
    appendf(out, "     Latent Lesions: %-6.4lf\r\n", lc.latentLesions.dailySurvival);
    appendf(out, "     Sporulating Lesions: %-6.4lf\r\n", lc.sporulatingLesions.dailySurvival);
    appendf(out, "\r\nSimulation is tracking %d subpopulations\r\n\r\n", s.subpopulationMode ? 16 : 4);

    out += "-----\r\nPLANT\r\n-----\r\n\r\n";
    appendf(out, "Damage Constant: %-10lg\r\n", s.damage.damageConstant);
    appendf(out, "Maximum Crop Loss: %-4.2lf\r\n", s.damage.maximumCropLoss);
    out += "\r\n";

    out += "------\r\nSEASON\r\n------\r\n\r\n";
    appendf(out, "Length of Season: %d days\r\n", s.seasonLength);
    // A start month outside the table (only a damaged file holds one) is
    // read the way the season dates read it.
    const int month = ((s.startMonth % 12) + 12) % 12;
    // `month` has been folded into 0..11: -1 becomes 11 and 13 becomes 1.
    appendf(out, "First Day of the Season: %s %d\r\n", monthTable[month].name, s.startDay);
    out += "\r\n";

    out += "---------\r\nECONOMICS\r\n---------\r\n\r\n";
    appendf(out, "Application Cost: %-5.2lf\r\n", s.applicationCost);
    appendf(out, "Fixed Costs: %-7.2lf\r\n", s.fixedCosts);
    appendf(out, "Maximum Revenue: %-7.2lf\r\n", s.maximumRevenue);

    out += "\r\n\r\n-------\r\n";
    appendf(out, "YEAR %d\r\n", s.year);
    out += "-------\r\n\r\n";

    // These 36 blanks span the Date, Susc., Lesions and % Loss headings of the next line, which is
    // also 36 characters.
    out.append(36, ' ');
    for (int f : columns) {
        const std::string n = name(s, f);
        out += ' ';
        out += n;
        // Each heading is a blank, the name, dashes up to 20 characters and a '+', 22 in all,
        // matching the 22-character headings below it. A name of 20 or more characters gets no
        // dashes and widens its heading.
        if (n.size() < 20) out.append(20 - n.size(), '-');
        out += '+';
    }
    out += "\r\n";
    out += "   Date   Susc.   Lesions   % Loss  ";
    for (std::size_t i = 0; i < columns.size(); ++i) out += " Residue    % Resist. ";
    out += "\r\n";
    out += "---------+------+----------+-------+";
    for (std::size_t i = 0; i < columns.size(); ++i) out += "-----------+---------+";
    out += "\r\n";
    return out;
}

// `day` counts from 0, while seasonDate counts from 1. The first row, and any row whose day-only
// text is "1" (the first of a month), shows month and day; every other row shows the day alone.
std::string dayRowText(const Scenario& s, int day, const DayRecord& record) {
    std::string date = seasonDate(s, day + 1, DateDayOnly);
    if (day == 0 || date == "1") date = seasonDate(s, day + 1, DateMonthDay);
    std::string out;
    // Susceptibility is stored as a fraction and printed as a percentage, so 0.5 prints as 50.00.
    appendf(out, "%9.9s %6.2lf ", date.c_str(), record.susceptibility * 100.0);
    // A count below one lesion prints as "< 1" in the same 10-column field instead of rounding to
    // 0.
    if (record.lesions >= 1.0) appendf(out, "%10.0lf %6.2lf", record.lesions, record.lossPercent);
    else appendf(out, "%10.10s %6.2lf", "< 1", record.lossPercent);
    // The columns follow fungicideColumns, the same choice the header used, so each row's pairs
    // fall under the header's fungicide headings.
    for (int f : fungicideColumns(s)) appendf(out, " %11.2lf %9.4lf ", record.residue[f - 1], record.resistance[f - 1]);
    out += "\r\n";
    return out;
}

std::string seasonSummaryText(const Scenario& s) {
    std::string out;

    // Spray schedule.
    out += "\r\n\r\n----------------------\r\n";
    appendf(out, "YEAR %d SPRAY SCHEDULE\r\n", s.year);
    out += "----------------------\r\n\r\n";
    struct Shown {
        const FungicideRecord* fungicide;
        int first;
    };
    // Only selected real fungicides with at least one used schedule entry appear. When none
    // qualify, the "No sprays" line is printed instead.
    std::vector<Shown> shown;
    for (int f : s.selectedFungicides) {
        if (!isFungicide(f)) continue;
        const int first = firstScheduledEntry(s.fungicides[f]);
        if (first < kScheduleEntries) shown.push_back({&s.fungicides[f], first});
    }
    if (shown.empty()) {
        appendf(out, "No sprays applied during year %d\r\n\r\n", s.year);
    } else {
        for (const Shown& slot : shown) {
            const std::string n = nameString(slot.fungicide->name);
            out += n;
            if (n.size() < 37) out.append(37 - n.size(), ' ');
        }
        out += "\r\n";
        for (const Shown& slot : shown) {
            out += " Date     Dose     ";
            // The left column lists entries first..first+9 and the right column
            // first+10..first+19. The second heading is printed only when `first` is below 10.
            // With first = 3, the rows hold entries 3–12 and 13–22, and indices at or past
            // kScheduleEntries print as blanks.
            out += slot.first < 10 ? " Date     Dose     " : "                   ";
        }
        out += "\r\n";
        for (const Shown& slot : shown) {
            out += " -------------";
            out += slot.first < 10 ? "-------------------     " : "                        ";
        }
        out += "\r\n";
        for (int r = 0; r < 10; ++r) {
            for (const Shown& slot : shown) {
                // Each row writes two entries per fungicide: row r's left entry and the entry ten
                // places further on.
                appendScheduleEntry(out, *slot.fungicide, slot.first + r);
                appendScheduleEntry(out, *slot.fungicide, slot.first + r + 10);
            }
            out += "\r\n";
        }
    }

    // Profit and loss.
    out += "\r\n\r\n-------------------\r\n";
    appendf(out, "YEAR %d PROFIT/LOSS\r\n", s.year);
    out += "-------------------\r\n\r\n";
    appendf(out, "Total Fungicide Cost:    %7.2lf\r\n", s.fungicideCostTotal);
    appendf(out, "Spray Application Cost:  %7.2lf\r\n", s.applicationCostTotal);
    appendf(out, "Fixed Costs:             %7.2lf\r\n", s.fixedCosts);
    out += "                         --------\r\n";
    appendf(out, "Total Cost:              %7.2lf\r\n", s.totalCost);
    appendf(out, "Total Revenue:           %7.2lf\r\n", s.totalRevenue);
    out += "                         ========\r\n";
    // A negative profit is printed as a positive amount under "Net Loss".
    if (s.profit >= 0.0) appendf(out, "Profit:                  %7.2lf\r\n", s.profit);
    else appendf(out, "Net Loss:                %7.2lf\r\n", -s.profit);

    // Long-term summary, oldest year first.
    out += "\r\n\r\n------------------\r\nLONG TERM SUMMARY:\r\n------------------\r\n";
    out += "\r\n End\r\n  of\r\n";
    out += "Year  % Resist.  Fungicide             Lesions         % Loss  Profit\r\n";
    out += "----  ---------  --------------------  --------------  ------  --------\r\n";
    // The reverse walk prints the last stored record first.
    for (auto it = s.summaries.rbegin(); it != s.summaries.rend(); ++it) {
        const SummaryRecord& R = *it;
        for (int i = 0; i < 4; ++i) {
            const std::string n = nameString(R.fungicideNames[i]);
            if (i != 0 && n.empty()) continue;
            if (i == 0) appendf(out, "%3d   ", R.year);
            else out += "      ";
            if (!n.empty()) appendf(out, " %8.4lf  %-20.20s  ", R.resistancePercent[i], n.c_str());
            else out.append(33, ' ');
            if (i == 0) appendf(out, "%14.0lf  %6.2lf  %8.2lf", R.lesions, R.lossPercent, R.profit);
            out += "\r\n";
        }
        out += "\r\n";
    }
    return out;
}

}  // namespace sporavel::report
