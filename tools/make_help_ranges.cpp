// Writes the accepted ranges on the help pages from the parameter table
// (model/parameters.h): on every page that a row names as its help page, the
// text between
//
//   <!-- ranges begin -->  and  <!-- ranges end -->
//
// becomes "Accepted: " and the ranges of the page's rows, with their units.
// Run it again whenever a rule, a label, a unit or a help page of the table
// changes:
//
//   sporavel-make-help-ranges DIR      (cmake --build BUILD --target help-ranges)
//
// A page of the table without the markers, and markers on a page no row
// names, are errors (exit status 1); a page is written only when its text
// changes.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "model/checks.h"
#include "model/parameters.h"

namespace {

namespace fs = std::filesystem;
using namespace sporavel;

const std::string kBegin = "<!-- ranges begin -->";
const std::string kEnd = "<!-- ranges end -->";

// Text for an HTML page: the markup characters escaped, a minus sign before
// a number as the pages write it.
std::string html(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '-' && (i == 0 || text[i - 1] == ' ') && i + 1 < text.size() && text[i + 1] >= '0' &&
            text[i + 1] <= '9')
            out += "&minus;";
        else if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out += c;
    }
    return out;
}

// "a", "a and b", "a, b and c".
std::string listOf(const std::vector<std::string>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i)
        out += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return out;
}

// The block of one page: one range, or each range with the labels it holds for.
std::string block(const std::vector<const ParameterRow*>& rows) {
    std::vector<std::string> ranges;
    std::map<std::string, std::vector<std::string>> labels;
    for (const ParameterRow* row : rows) {
        std::string range = rangeText(row->name);
        if (!row->unit.empty()) {
            range += ' ';
            range += row->unit;
        }
        if (!labels.count(range)) ranges.push_back(range);
        labels[range].push_back(std::string(row->heading) + std::string(row->label));
    }
    std::string text = "Accepted: ";
    if (rows.size() == 1) return html(text + ranges[0] + ".");
    for (std::size_t i = 0; i < ranges.size(); ++i)
        text += (i ? "; " : "") + listOf(labels[ranges[i]]) + " " + ranges[i];
    return html(text + ".");
}

bool readFile(const fs::path& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::string(argv[1]).empty() || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: sporavel-make-help-ranges DIR\n");
        return 2;
    }
    const fs::path dir = argv[1];
    std::map<int, std::vector<const ParameterRow*>> pages;
    for (const ParameterRow& row : parameterRows())
        if (row.helpPage != 0) pages[row.helpPage].push_back(&row);

    int status = 0;
    auto fail = [&status](const std::string& message) {
        std::fprintf(stderr, "sporavel-make-help-ranges: %s\n", message.c_str());
        status = 1;
    };
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir, error)) {
        if (entry.path().extension() != ".html") continue;
        std::string text;
        if (!readFile(entry.path(), text)) {
            fail("cannot read " + entry.path().string());
            continue;
        }
        const bool marked = text.find(kBegin) != std::string::npos;
        const std::string stem = entry.path().stem().string();
        const bool named = stem.find_first_not_of("0123456789") == std::string::npos && pages.count(std::stoi(stem));
        if (marked && !named) fail(entry.path().string() + " has a ranges block, but no parameter names the page");
    }
    if (error) {
        fail("cannot read the folder " + dir.string());
        return status;
    }
    for (const auto& [page, rows] : pages) {
        const fs::path path = dir / (std::to_string(page) + ".html");
        std::string text;
        if (!readFile(path, text)) {
            fail("cannot read " + path.string());
            continue;
        }
        const auto begin = text.find(kBegin);
        const auto end = begin == std::string::npos ? begin : text.find(kEnd, begin);
        if (end == std::string::npos || text.find(kBegin, begin + 1) != std::string::npos) {
            fail(path.string() + " needs one block between " + kBegin + " and " + kEnd);
            continue;
        }
        const std::string made = text.substr(0, begin + kBegin.size()) + block(rows) + text.substr(end);
        if (made == text) continue;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << made;
        if (!out.flush()) fail("cannot write " + path.string());
    }
    return status;
}
