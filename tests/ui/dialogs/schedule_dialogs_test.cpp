// The spray schedule dialog and its fast dates and fast doses dialogs, driven
// through the main window's commands.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "model/lists.h"
#include "ui/dialogs/select_control.h"
#include "ui_fixture.h"

using namespace sporavel;
using namespace sporavel::desktop;

namespace {

using Entries = std::vector<std::pair<int, double>>;

// Lists fungicide f's entries with a nonzero day as (day, dose) pairs in stored order; rows with
// day 0 count as empty, so comparisons ignore where the empty rows sit.
Entries scheduled(const Scenario& s, int f) {
    Entries out;
    for (const auto& e : s.fungicides[f].schedule)
        if (e.day != 0) out.emplace_back(e.day, e.dose);
    return out;
}

// Clears all of fungicide f's entries, writes `entries` from row 0, then calls normalizeSchedule,
// so tests may give entries out of order, as {{40, ...}, {10, ...}} below.
void setSchedule(Scenario& s, int f, const Entries& entries) {
    s.fungicides[f].schedule.fill(ScheduleEntry{});
    for (std::size_t i = 0; i < entries.size(); ++i)
        s.fungicides[f].schedule[i] = {static_cast<std::int16_t>(entries[i].first), entries[i].second};
    normalizeSchedule(s, f);
}

// Control ids of the table: day fields 210 to 229 and dose fields 310 to 329, for rows 0 to 19.
int day(int row) { return 210 + row; }
int dose(int row) { return 310 + row; }

class ScheduleDialogs : public sporavel::testing::MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // Fungicides are indexed 1 to 4 here; every schedule starts empty, so each test sets only
        // what it needs.
        for (int f = 1; f <= 4; ++f) setSchedule(s, f, {});
    }

    // Shows fungicide f's table (the select control notifies after the event).
    static void showFungicide(LayoutDialog& d, int f) {
        // The select control counts items from 0, so fungicide f is item f-1; processEvents lets
        // the notification reach the dialog before the test reads the table.
        d.select(157)->setCurrent(f - 1);
        QApplication::processEvents();
    }
    static QStringList dayTexts(LayoutDialog& d) {
        QStringList out;
        for (int r = 0; r < 20; ++r) out << d.text(day(r));
        return out;
    }
    static QStringList doseTexts(LayoutDialog& d) {
        QStringList out;
        for (int r = 0; r < 20; ++r) out << d.text(dose(r));
        return out;
    }
    // Presses `button` (155 Dates, 156 Doses) of the schedule dialog; `act`
    // works on the fast dialog it opens. True when that stayed open after `act`.
    static bool withFast(LayoutDialog& d, int button, const std::function<void(LayoutDialog&)>& act) {
        // The fast dialog is modal, so press blocks until it closes; the zero-delay timer runs
        // inside that modal loop, picks up the new modal dialog and hands it to `act`. If it is
        // still visible afterwards, it is rejected so press can return, and `open` records that.
        bool ran = false, open = false;
        QTimer::singleShot(0, [&] {
            auto* fast = qobject_cast<LayoutDialog*>(QApplication::activeModalWidget());
            // No modal widget, or the schedule dialog itself, means the button opened nothing;
            // `ran` stays false and the check below reports it.
            if (!fast || fast == &d) return;
            ran = true;
            act(*fast);
            if (fast->isVisible()) {
                open = true;
                fast->reject();
            }
        });
        press(d, button);
        EXPECT_TRUE(ran) << "button " << button << " opened no dialog";
        return open;
    }
    // The schedules as the model can run them: finite doses, the invariants
    // kept, no negative or repeated day.
    void expectRunnable() {
        // Checks all 20 entries of every fungicide: a day of 0 goes with a dose of 0 and only
        // then, and nonzero days rise strictly, which also rules out repeats.
        for (int f = 1; f <= 4; ++f) {
            const auto& sched = s.fungicides[f].schedule;
            for (int i = 0; i < 20; ++i) {
                SCOPED_TRACE(::testing::Message() << "fungicide " << f << " entry " << i);
                EXPECT_TRUE(std::isfinite(sched[i].dose));
                EXPECT_EQ(sched[i].day == 0, sched[i].dose == 0.0);
                EXPECT_GE(sched[i].day, 0);
                EXPECT_TRUE(i == 0 || sched[i].day == 0 || sched[i - 1].day < sched[i].day);
            }
        }
    }
};

}  // namespace

TEST_F(ScheduleDialogs, ShowsTheTableOfTheFungicideChosen) {
    // Given out of order, the two entries appear in the table's last two rows with day 10 first.
    setSchedule(s, 1, {{40, 1.23456}, {10, 1.0}});
    setSchedule(s, 3, {{7, 250.5}});
    withDialog(109, [&](LayoutDialog& d) {
        EXPECT_EQ(doc.helpContext, 109);
        SelectControl* fungicides = d.select(157);
        ASSERT_TRUE(fungicides);
        ASSERT_EQ(fungicides->count(), 4);
        QString name;
        fungicides->itemText(2, name);
        EXPECT_EQ(name, "Benzimidazole");
        for (int r = 0; r < 20; ++r) {
            ASSERT_TRUE(d.edit(day(r))) << r;
            ASSERT_TRUE(d.edit(dose(r))) << r;
            // Day fields take three characters and dose fields six, and days are right-aligned.
            EXPECT_EQ(d.edit(day(r))->maxLength(), 3);
            EXPECT_EQ(d.edit(dose(r))->maxLength(), 6);
            EXPECT_EQ(d.edit(day(r))->alignment() & Qt::AlignRight, Qt::AlignRight);
        }
        // The two columns of ten rows.
        EXPECT_EQ(d.edit(day(9))->x(), d.edit(day(0))->x());
        // The second column's day fields sit to the right of the first column's dose fields.
        EXPECT_GT(d.edit(day(10))->x(), d.edit(dose(0))->x());
        EXPECT_EQ(d.edit(day(10))->y(), d.edit(day(0))->y());
        EXPECT_GT(d.edit(day(9))->y(), d.edit(day(8))->y());
        EXPECT_EQ(d.button(155)->text(), "Dates");
        EXPECT_EQ(d.button(156)->text(), "Doses");

        showFungicide(d, 1);
        // Doses show three decimals and a trailing space, so 1.23456 reads as "1.235 "; empty rows
        // show "0" and "0.000 ".
        QStringList days(18, "0"), doses(18, "0.000 ");
        EXPECT_EQ(dayTexts(d), days << "10"
                                    << "40");
        EXPECT_EQ(doseTexts(d), doses << "1.000 "
                                      << "1.235 ");
        // A dose of 100 or more is shown whole and reads back whole.
        showFungicide(d, 3);
        EXPECT_EQ(d.text(dose(19)), "250.500");
        press(d, 2);
    });
    EXPECT_EQ(doc.helpContext, doc.baseHelpContext);
    // The next opening shows the fungicide shown last.
    withDialog(109, [&](LayoutDialog& d) {
        // Item 2 is fungicide 3, the one shown when the previous dialog was cancelled.
        EXPECT_EQ(d.select(157)->current(), 2);
        press(d, 1);
    });
    EXPECT_EQ(scheduled(s, 3), (Entries{{7, 250.5}}));
    // Typed over it, the text is read up to the field's six characters.
    withDialog(109, [&](LayoutDialog& d) {
        EXPECT_EQ(d.edit(dose(19))->maxLength(), 7);
        type(d, dose(19), "1.23456");
        press(d, 1);
    });
    // 1.23456 is stored as 1.2345, not 1.2346: the characters past the sixth are dropped, not
    // rounded.
    EXPECT_EQ(scheduled(s, 3), (Entries{{7, 1.2345}}));
}

TEST_F(ScheduleDialogs, OkSortsTheTable) {
    withDialog(109, [&](LayoutDialog& d) {
        showFungicide(d, 2);
        // Of these rows, the one with day 0 and the one with dose 0 are both dropped, so OK keeps
        // only days 10 and 40, sorted.
        const std::pair<const char*, const char*> rows[] = {{"40", "1.5"}, {"0", "2.0"}, {"20", "0.0"}, {"10", "1.0"}};
        for (int r = 0; r < 4; ++r) {
            type(d, day(r), rows[r].first);
            type(d, dose(r), rows[r].second);
        }
        press(d, 1);
    });
    EXPECT_FALSE(stillOpen);
    const auto& sched = s.fungicides[2].schedule;
    // The first 18 entries are fully empty, so the two kept entries fill entries 18 and 19.
    for (int i = 0; i < 18; ++i) EXPECT_TRUE(sched[i].day == 0 && sched[i].dose == 0.0) << i;
    EXPECT_EQ(scheduled(s, 2), (Entries{{10, 1.0}, {40, 1.5}}));
    withDialog(109, [&](LayoutDialog& d) {
        showFungicide(d, 2);
        QStringList days(18, "0"), doses(18, "0.000 ");
        EXPECT_EQ(dayTexts(d), days << "10"
                                    << "40");
        EXPECT_EQ(doseTexts(d), doses << "1.000 "
                                      << "1.500 ");
        press(d, 2);
    });
}

TEST_F(ScheduleDialogs, SwitchingKeepsEditsUntilOkAndCancelDropsThem) {
    setSchedule(s, 1, {{30, 1.23456}});
    setSchedule(s, 4, {{50, 0.123456}});
    // Edits fungicides 1 and 3, switching between them, to show that each one's typed text
    // survives a switch within the dialog.
    const auto edit = [&](LayoutDialog& d) {
        showFungicide(d, 1);
        type(d, day(0), "15");
        type(d, dose(0), "2.5");
        showFungicide(d, 3);
        EXPECT_EQ(d.text(day(0)), "0");
        type(d, day(5), "7");
        type(d, dose(5), "0.5");
        showFungicide(d, 1);
        EXPECT_EQ(d.text(day(0)), "15");
        EXPECT_EQ(d.text(dose(0)), "2.5");
        showFungicide(d, 3);
        EXPECT_EQ(d.text(day(5)), "7");
    };
    withDialog(109, [&](LayoutDialog& d) {
        edit(d);
        press(d, 2);
    });
    // After Cancel, fungicide 1 keeps its entry at full precision and fungicide 3 stays empty.
    EXPECT_EQ(scheduled(s, 1), (Entries{{30, 1.23456}}));
    EXPECT_TRUE(scheduled(s, 3).empty());

    withDialog(109, [&](LayoutDialog& d) {
        edit(d);
        press(d, 1);
    });
    // Fungicide 1 was shown: its untouched dose is stored as shown. Fungicide
    // 4 never was: its dose keeps its precision.
    EXPECT_EQ(scheduled(s, 1), (Entries{{15, 2.5}, {30, 1.235}}));
    EXPECT_EQ(scheduled(s, 3), (Entries{{7, 0.5}}));
    EXPECT_EQ(scheduled(s, 4), (Entries{{50, 0.123456}}));
}

TEST_F(ScheduleDialogs, AnUntouchedDoseShownAsZeroIsKept) {
    // The dose 0.0001 shows as "0.000 " in row 18; left untouched, it is kept as 0.0001 rather
    // than read back as zero.
    setSchedule(s, 1, {{30, 0.0001}, {60, 1.0}});
    withDialog(109, [&](LayoutDialog& d) {
        showFungicide(d, 1);
        EXPECT_EQ(d.text(dose(18)), "0.000 ");
        type(d, dose(19), "0");  // typed: the row is emptied
        press(d, 1);
    });
    EXPECT_EQ(scheduled(s, 1), (Entries{{30, 0.0001}}));
}

// Each case types rows that OK must refuse, then shows another fungicide before pressing OK. The
// dialog must stay open, return to the fungicide at fault with its typed text, focus the faulty
// field, give one message that counts rows from 1, and leave every schedule as it was.
TEST_F(ScheduleDialogs, RowsThatWouldStopTheScheduleAreRefused) {
    struct Case {
        int fungicide;
        std::vector<std::tuple<int, const char*, const char*>> rows;  // row, day, dose
        int focus;                                                    // the field at fault
        const char* message;
    } cases[] = {
        {2,
         {{3, "-5", "1"}},
         day(3),
         "The day in row 4 of the Dicarboximide schedule is negative.\n"
         "Enter a day of 1 or later, or 0 to leave the row empty."},
        {4,
         {{0, "20", "1"}, {12, "20", "2"}},
         day(12),
         "Day 20 stands in row 1 and in row 13 of the Sterol-inhibitor schedule.\nA day can be scheduled only once."},
        {1, {{5, "9", "1e999"}}, dose(5), "The dose in row 6 of the Dithiocarbamate schedule must be a finite number."},
    };
    // Fungicide 1 holds a stored entry, so the unchanged-schedule check also compares a non-empty
    // table.
    setSchedule(s, 1, {{12, 1.0}});
    const Scenario before = s;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        prompts.messages.clear();
        withDialog(109, [&](LayoutDialog& d) {
            showFungicide(d, c.fungicide);
            for (const auto& [row, dayText, doseText] : c.rows) {
                type(d, day(row), dayText);
                type(d, dose(row), doseText);
            }
            // Another fungicide is shown when OK is pressed: the one at fault comes back.
            showFungicide(d, c.fungicide % 4 + 1);
            press(d, 1);
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(d.select(157)->current(), c.fungicide - 1);
            EXPECT_EQ(d.text(day(std::get<0>(c.rows.back()))), std::get<1>(c.rows.back()));
            EXPECT_EQ(QApplication::focusWidget(), d.edit(c.focus));
        });
        EXPECT_TRUE(stillOpen);
        ASSERT_EQ(prompts.messages.size(), 1u);
        EXPECT_EQ(prompts.messages[0].text, c.message);
        EXPECT_EQ(prompts.messages[0].caption, "Sporavel");
        for (int f = 1; f <= 4; ++f) EXPECT_EQ(scheduled(s, f), scheduled(before, f));
    }
    // Empty rows may repeat day 0 and hold a negative day with no dose.
    withDialog(109, [&](LayoutDialog& d) {
        showFungicide(d, 2);
        // A negative day with dose 0 and day 0 with dose 3 are both empty rows, so OK accepts them
        // and stores nothing for fungicide 2.
        type(d, day(0), "-5");
        type(d, dose(0), "0");
        type(d, day(1), "0");
        type(d, dose(1), "3");
        press(d, 1);
    });
    EXPECT_FALSE(stillOpen);
    EXPECT_TRUE(scheduled(s, 2).empty());
}

// With a 140-day season, first day 10 and interval 14 give ten days up to 136, because 150 is past
// the season. A first day past the season, or an interval of 0, is accepted and sets every day
// field to 0, while 400 and a negative interval are refused.
TEST_F(ScheduleDialogs, FastDatesFillTheDayFields) {
    struct Case {
        const char *first, *interval;
        std::vector<int> days;  // rows from 0 on; the rest are 0. Empty with a message: refused
        bool refused;
    } cases[] = {
        {"10", "14", {10, 24, 38, 52, 66, 80, 94, 108, 122, 136}, false},
        {"200", "3", {}, false},
        {"50", "0", {}, false},
        {"126", "7", {126, 133}, false},  // day 140 would be the season's end
        {"400", "14", {}, true},
        {"10", "-1", {}, true},
    };
    s.seasonLength = 140;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + "/" + c.interval);
        prompts.messages.clear();
        withDialog(109, [&](LayoutDialog& d) {
            showFungicide(d, 1);
            // Row 0's day and row 3's dose are typed first, so the checks can tell whether the
            // fast dialog overwrote the days and left the doses alone.
            type(d, day(0), "99");
            type(d, dose(3), "2");
            const bool open = withFast(d, 155, [&](LayoutDialog& fast) {
                EXPECT_EQ(fast.text(171), "000");
                EXPECT_EQ(fast.text(172), "000");
                EXPECT_EQ(fast.edit(171)->maxLength(), 3);
                EXPECT_EQ(doc.helpContext, 109);  // no topic of its own
                type(fast, 171, c.first);
                type(fast, 172, c.interval);
                press(fast, 1);
            });
            // withFast returns true only when the fast dialog stayed open, which is what a refused
            // entry does.
            EXPECT_EQ(open, c.refused);
            if (c.refused) {
                ASSERT_EQ(prompts.messages.size(), 1u);
                EXPECT_EQ(prompts.messages[0].text,
                          " You have entered a text string which cannot be converted to a legal value for the "
                          "corresponding variable.");
                EXPECT_EQ(prompts.messages[0].caption, "");
                EXPECT_EQ(d.text(day(0)), "99");  // nothing written
            } else {
                EXPECT_TRUE(prompts.messages.empty());
                for (int r = 0; r < 20; ++r)
                    EXPECT_EQ(d.text(day(r)).trimmed().toInt(), r < int(c.days.size()) ? c.days[r] : 0) << r;
            }
            EXPECT_EQ(d.text(dose(3)), "2");  // doses are not touched
            EXPECT_EQ(doc.helpContext, 109);
            // Cancel writes nothing.
            withFast(d, 155, [&](LayoutDialog& fast) {
                type(fast, 171, "5");
                type(fast, 172, "5");
                press(fast, 2);
            });
            // Had it been accepted, first day 5 with interval 5 would put "10 " in row 1; its
            // absence shows Cancel wrote nothing.
            EXPECT_NE(d.text(day(1)), "10 ");
            press(d, 2);
        });
    }
    // The days reach the schedule with the schedule's OK.
    withDialog(109, [&](LayoutDialog& d) {
        showFungicide(d, 1);
        withFast(d, 155, [&](LayoutDialog& fast) {
            type(fast, 171, "10");
            type(fast, 172, "14");
            press(fast, 1);
        });
        // Day fields written by the fast dialog carry a trailing space, as in "24 ".
        EXPECT_EQ(d.text(day(1)), "24 ");
        withFast(d, 156, [&](LayoutDialog& fast) {
            type(fast, 170, "1.5");
            press(fast, 1);
        });
        press(d, 1);
    });
    // Ten days 10, 24, …, 136, each with the 1.5 dose set by the fast doses dialog.
    Entries expected;
    for (int r = 0; r < 10; ++r) expected.emplace_back(10 + 14 * r, 1.5);
    EXPECT_EQ(scheduled(s, 1), expected);
}

TEST_F(ScheduleDialogs, FastDosesFillEveryDoseField) {
    setSchedule(s, 2, {{30, 0.0001}, {60, 1.0}});
    withDialog(109, [&](LayoutDialog& d) {
        showFungicide(d, 2);
        EXPECT_FALSE(withFast(d, 156, [&](LayoutDialog& fast) {
            EXPECT_EQ(fast.text(170), "0.000 ");
            EXPECT_EQ(fast.edit(170)->maxLength(), 6);
            type(fast, 170, "1.5");
            press(fast, 1);
        }));
        // Every dose field gets 1.5, including the rows whose day is 0.
        EXPECT_EQ(doseTexts(d), QStringList(20, "1.500 "));
        // Refused: a dose too large for a double; nothing written.
        EXPECT_TRUE(withFast(d, 156, [&](LayoutDialog& fast) {
            type(fast, 170, "1e999");
            press(fast, 1);
        }));
        ASSERT_EQ(prompts.messages.size(), 1u);
        EXPECT_EQ(prompts.messages[0].text, "Dose for all applications must be a finite number.");
        EXPECT_EQ(doseTexts(d), QStringList(20, "1.500 "));
        press(d, 1);
    });
    // Rows without a day stay empty.
    EXPECT_EQ(scheduled(s, 2), (Entries{{30, 1.5}, {60, 1.5}}));

    // A dose of 0 empties every row, also one whose tiny dose was shown as 0.000.
    setSchedule(s, 2, {{30, 0.0001}, {60, 1.0}});
    withDialog(109, [&](LayoutDialog& d) {
        showFungicide(d, 2);
        // OK without typing submits the shown dose of 0.000.
        withFast(d, 156, [&](LayoutDialog& fast) { press(fast, 1); });
        press(d, 1);
    });
    EXPECT_TRUE(scheduled(s, 2).empty());
}

// Each text goes into the whole table, then into single fields in the first and last rows, then
// into both fast dialogs; after each OK, whether it is refused or accepted, expectRunnable must
// hold.
TEST_F(ScheduleDialogs, HostileTextsStoreNothingTheModelCannotRun) {
    const QString texts[] = {"", "abc", "-0", "0", "1e999", "nan", QString("1234567890").repeated(8), "-99", "9e9"};
    setSchedule(s, 1, {{10, 1.0}, {20, 2.0}});
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        // Into every field of the table.
        withDialog(109, [&](LayoutDialog& d) {
            showFungicide(d, 1);
            for (int r = 0; r < 20; ++r) {
                type(d, day(r), text);
                type(d, dose(r), text);
            }
            press(d, 1);
        });
        expectRunnable();
        // Into one field at a time.
        for (int id : {day(19), dose(19), day(0), dose(0)}) {
            // Reset before each single-field attempt so every attempt starts from the same two
            // entries.
            setSchedule(s, 1, {{10, 1.0}, {20, 2.0}});
            withDialog(109, [&](LayoutDialog& d) {
                showFungicide(d, 1);
                type(d, id, text);
                press(d, 1);
            });
            expectRunnable();
        }
        // Into the fast dialogs, then OK.
        withDialog(109, [&](LayoutDialog& d) {
            showFungicide(d, 1);
            withFast(d, 155, [&](LayoutDialog& fast) {
                type(fast, 171, text);
                type(fast, 172, text);
                press(fast, 1);
            });
            withFast(d, 156, [&](LayoutDialog& fast) {
                type(fast, 170, text);
                press(fast, 1);
            });
            press(d, 1);
        });
        expectRunnable();
    }
}
