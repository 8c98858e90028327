// Makes the example scenarios of examples/: each is the built-in defaults
// with the few changes that show one lesson of resistance management, saved
// between seasons (ready to Run). Run it again whenever the defaults or the
// saved season file layout change:
//
//   sporavel-make-examples DIR      (cmake --build BUILD --target examples)
//
// examples/README.md says what each file shows; keep it in step with the
// changes below.
#include <cstdio>
#include <string>

#include "model/defaults.h"
#include "model/lists.h"
#include "model/scenario.h"
#include "model/user_interface.h"
#include "storage/season_file.h"

namespace {

using namespace sporavel;

constexpr int kDithiocarbamate = 1;
constexpr int kBenzimidazole = 3;
constexpr int kSterolInhibitor = 4;

// Every scheduled application of fungicide f, and its default dose, at `dose`.
void setDoses(Scenario& s, int f, double dose) {
    for (auto& e : s.fungicides[f].schedule)
        if (e.day != 0) e.dose = dose;
    s.fungicides[f].defaultDose = dose;
}

// Benzimidazole, a single-site fungicide with a high risk of resistance, on
// its default schedule: 0.5 on days 1, 15, 29, ... 99.
void alone(Scenario& s) { selectFungicides(s, kBenzimidazole, 0); }

// The same Benzimidazole programme mixed with the multi-site
// Dithiocarbamate on its default schedule: 3.0 every week, days 1 to 99.
void mixture(Scenario& s) { selectFungicides(s, kBenzimidazole, kDithiocarbamate); }

// The mixture with a quarter of the Benzimidazole dose.
void lowDose(Scenario& s) {
    mixture(s);
    setDoses(s, kBenzimidazole, 0.125);
}

// The same weekly spray days, but one fungicide at a time: Benzimidazole
// keeps days 1, 15, ... 99 and Dithiocarbamate the weeks between them
// (8, 22, ... 92).
void alternation(Scenario& s) {
    mixture(s);
    for (const auto& e : s.fungicides[kBenzimidazole].schedule)
        if (e.day != 0) removeApplication(s, kDithiocarbamate, e.day);
}

// A pathogen already half resistant to Benzimidazole, whose resistant
// strains sporulate 20 % less; Benzimidazole is no longer sprayed (only
// Dithiocarbamate), and 16 subpopulations keep tracking resistance to it.
void fitnessCost(Scenario& s) {
    selectFungicides(s, kDithiocarbamate, 0);
    s.subpopulationMode = 1;
    auto& benzimidazole = s.fungicides[kBenzimidazole];
    benzimidazole.resistancePercent = 50.0;
    benzimidazole.resistancePercentYesterday = 50.0;
    benzimidazole.fitnessSporulation = 0.8;
}

// Two single-site fungicides mixed, Sterol-inhibitor and Benzimidazole on
// their default schedules, with 16 subpopulations: resistance to all four
// fungicides is tracked.
void twoAtRisk(Scenario& s) {
    selectFungicides(s, kSterolInhibitor, kBenzimidazole);
    s.subpopulationMode = 1;
}

struct Example {
    const char* file;
    void (*change)(Scenario&);
};

constexpr Example kExamples[] = {
    {"ALONE.SSN", alone},          {"MIXTURE.SSN", mixture},     {"LOWDOSE.SSN", lowDose},
    {"ALTERNAT.SSN", alternation}, {"FITNESS.SSN", fitnessCost}, {"DOUBLE.SSN", twoAtRisk},
};

// Failures go to standard error, in one line.
class ToolUi : public UserInterface {
public:
    void message(const std::string& text, const std::string&, MessageIcon) override {
        std::string line = text;
        for (char& c : line)
            if (c == '\n') c = ' ';
        std::fprintf(stderr, "sporavel-make-examples: %s\n", line.c_str());
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::string(argv[1]).empty() || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: sporavel-make-examples DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    ToolUi toolUi;
    int status = 0;
    for (const auto& example : kExamples) {
        Document d(builtInScenario());
        d.ui = &toolUi;
        example.change(d.scenario);
        if (!storage::saveSeason(d, dir + "/" + example.file)) status = 1;
    }
    return status;
}
