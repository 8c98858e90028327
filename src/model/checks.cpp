/*
 * Checks numbers against the per-field rules of the parameter table and phrases the accepted range
 * or the failure as a sentence. valueRule looks up a field's row. boundText and rangeText turn a
 * rule into words. checkValue tests one number and returns either an empty string or a message.
 * checkScenario walks the table's rows three times and stops at the first message, so the
 * scenario's own values, then each fungicide's, then the profile points decide which fault is
 * reported.
 */
#include "model/checks.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "model/records.h"
#include "model/scenario.h"

namespace sporavel {

namespace {

// A bound at or beyond ±1e308 counts as absent, so hasLower and hasUpper treat such a rule side as
// open.
constexpr double kNone = 1e308;  // no bound on that side

bool hasLower(const ValueRule& r) { return r.lo > -kNone; }
bool hasUpper(const ValueRule& r) { return r.hi < kNone; }

}  // namespace

ValueRule valueRule(std::string_view field) {
    const ParameterRow* row = parameterRow(field);
    return row ? row->rule : ValueRule{};
}

std::string boundText(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    std::string text = buf;
    // "%g" writes large or small numbers as "1e+06" or "1e-05". The steps below drop the plus sign
    // and leading exponent zeros, giving "1e6" and "1e-5".
    const auto e = text.find('e');
    if (e == std::string::npos) return text;
    std::string exponent = text.substr(e + 1);
    std::string sign;
    if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
        if (exponent[0] == '-') sign = "-";
        exponent.erase(0, 1);
    }
    while (exponent.size() > 1 && exponent[0] == '0') exponent.erase(0, 1);
    return text.substr(0, e) + "e" + sign + exponent;
}

std::string rangeText(const ValueRule& r) {
    // A positive rule whose lower bound is not above 0 is worded as "above 0", because 0 itself is
    // refused by checkValue.
    if (r.positive && !(r.lo > 0.0)) return hasUpper(r) ? "above 0, up to " + boundText(r.hi) : "above 0";
    if (hasLower(r) && hasUpper(r)) return boundText(r.lo) + " to " + boundText(r.hi);
    if (hasLower(r)) return boundText(r.lo) + " or more";
    if (hasUpper(r)) return "up to " + boundText(r.hi);
    return "any number";
}

std::string rangeText(std::string_view field) {
    const ParameterRow* row = parameterRow(field);
    // Select and Subpops rows are worded from the same rule: for Subpops, lo and hi are the only
    // two choices, not a range.
    if (row && row->kind == ParameterKind::Select) return "A/B, each " + rangeText(row->rule);
    if (row && row->kind == ParameterKind::Subpops) return boundText(row->rule.lo) + " or " + boundText(row->rule.hi);
    return rangeText(row ? row->rule : ValueRule{});
}

std::string checkValue(std::string_view field, std::string_view label, double value) {
    const ValueRule rule = valueRule(field);
    const std::string name(label);
    if (!std::isfinite(value)) return name + " must be a finite number.";
    // Non-finite values are already rejected above, so only the positive flag and the two bounds
    // decide here. A positive rule refuses 0 even when lo is 0.
    const bool outside = (rule.positive && !(value > 0.0)) || value < rule.lo || value > rule.hi;
    if (!outside) return {};
    // The message branches mirror rangeText's order, so the text a dialog shows matches the range
    // the help gives.
    if (rule.positive && !(rule.lo > 0.0))
        return name + " must be greater than 0" + (hasUpper(rule) ? " and at most " + boundText(rule.hi) : "") + ".";
    if (hasLower(rule) && hasUpper(rule))
        return name + " must lie between " + boundText(rule.lo) + " and " + boundText(rule.hi) + ".";
    if (hasLower(rule)) return name + " must be " + boundText(rule.lo) + " or more.";
    return name + " must be at most " + boundText(rule.hi) + ".";
}

std::string checkScenario(const Scenario& s) {
    using K = ParameterKind;
    auto checked = [](const ParameterRow& row) { return (row.flags & kCheckedAtStart) != 0; };
    auto scalar = [](const ParameterRow& row) { return row.kind == K::Real || row.kind == K::Whole; };
    // The scenario's own values.
    for (const ParameterRow& row : parameterRows()) {
        // Only scalar rows outside the fungicide records are checked in this pass; the fungicide
        // rows and the profile points follow in later passes.
        if (!checked(row) || row.perFungicide() || !scalar(row)) continue;
        const ParameterRef p{&row, 0};
        std::string message = checkValue(row.name, parameterTitle(s, p), *parameterValue(s, p));
        if (!message.empty()) return message;
    }
    // Every fungicide record's, "None" too.
    for (int f = 0; f < kFungicideRecords; ++f) {
        const std::string name = fungicideShownName(s, f);
        for (const ParameterRow& row : parameterRows()) {
            if (!checked(row) || !row.perFungicide()) continue;
            if (scalar(row)) {
                const ParameterRef p{&row, f};
                std::string message = checkValue(row.name, parameterTitle(row, name), *parameterValue(s, p));
                if (!message.empty()) return message;
            } else if (row.kind == K::Dose) {
                for (int r = 0; r < kScheduleEntries; ++r) {
                    const ScheduleEntry& e = s.fungicides[f].schedule[r];
                    // A row with day 0 and dose 0 is treated as an empty schedule entry and
                    // skipped, so a zero dose in a used row is still checked.
                    if (e.day == 0 && e.dose == 0.0) continue;
                    std::string message = checkValue(
                        row.name, "The dose in row " + std::to_string(r + 1) + " of the " + name + " schedule", e.dose);
                    if (!message.empty()) return message;
                }
            }
        }
    }
    // The susceptibility profile's points.
    for (const ParameterRow& row : parameterRows()) {
        if (!checked(row) || row.kind != K::ProfilePoint) continue;
        for (const AnchorRecord& a : s.anchors) {
            std::string message =
                checkValue(row.name, "The susceptibility on day " + std::to_string(a.day + 1), a.susceptibility);
            if (!message.empty()) return message;
        }
    }
    return {};
}

}  // namespace sporavel
