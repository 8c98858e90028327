/*
 * Builds a side-by-side CSV of two seasons' day records. Each season is rendered with
 * dayRecordsCsv and split into lines, and line n of one is joined to line n of the other. The
 * header lists every column a second time under the prefix. A season with fewer lines is padded
 * with comma-only fields so the columns stay aligned.
 */
#include "report/comparison.h"

#include <algorithm>
#include <vector>

#include "model/scenario.h"
#include "report/day_records.h"

namespace sporavel::report {

namespace {

// The lines of a CSV text after its header, without their line ends.
std::vector<std::string_view> rowsOf(const std::string& csv) {
    std::vector<std::string_view> rows;
    std::string_view rest(csv);
    rest.remove_prefix(std::min(rest.size(), rest.find('\n') + 1));  // the header
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        rows.push_back(rest.substr(0, end));
        // A last line without a line end is taken whole and ends the loop.
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    return rows;
}

}  // namespace

std::string comparisonCsv(const Scenario& current, const Scenario& other, std::string_view prefix) {
    std::string_view header(kDayRecordsCsvHeader);
    header.remove_suffix(1);  // its line end
    const std::size_t fields = static_cast<std::size_t>(std::count(header.begin(), header.end(), ',')) + 1;
    // The 14 header fields give 13 commas, an empty row of the same width.
    const std::string none(fields - 1, ',');  // a day one season does not have

    const std::string mine = dayRecordsCsv(current);
    const std::string theirs = dayRecordsCsv(other);
    const std::vector<std::string_view> a = rowsOf(mine);
    const std::vector<std::string_view> b = rowsOf(theirs);

    std::string csv;
    csv.reserve(mine.size() + theirs.size() + std::max(a.size(), b.size()) * (fields + 1) + 256);
    csv += header;
    // start runs up to header.size() so the last name, which has no comma after it, is prefixed
    // too: "year,day" would become "year,day,other_year,other_day".
    for (std::size_t start = 0; start <= header.size();) {
        const std::size_t end = std::min(header.find(',', start), header.size());
        csv += ',';
        csv += prefix;
        csv += header.substr(start, end - start);
        start = end + 1;
    }
    csv += '\n';
    for (std::size_t row = 0; row < std::max(a.size(), b.size()); ++row) {
        csv += row < a.size() ? a[row] : std::string_view(none);
        csv += ',';
        csv += row < b.size() ? b[row] : std::string_view(none);
        csv += '\n';
    }
    return csv;
}

}  // namespace sporavel::report
