// The calendar of the season: no leap years; day number 1 is the start date.
#pragma once

#include <array>
#include <string>

namespace sporavel {

struct Scenario;

struct Month {
    const char* name;
    int length;
};

inline constexpr std::array<Month, 12> monthTable{{{"Jan.", 31},
                                                   {"Feb.", 28},
                                                   {"March", 31},
                                                   {"April", 30},
                                                   {"May", 31},
                                                   {"June", 30},
                                                   {"July", 31},
                                                   {"Aug.", 31},
                                                   {"Sept.", 30},
                                                   {"Oct.", 31},
                                                   {"Nov.", 30},
                                                   {"Dec.", 31}}};

enum DateMode { DateMonthDay = 0, DateMonthOnly = 1, DateDayOnly = 2 };

// Turns day number `day` (1 = the start date) into a date text; returns 1 if
// a date was produced, else 0 with `text` empty.
int formatSeasonDate(int startMonth, int startDay, int day, std::string& text, DateMode mode);
int formatSeasonDate(const Scenario& s, int day, std::string& text, DateMode mode);
std::string seasonDate(const Scenario& s, int day, DateMode mode);

}  // namespace sporavel
