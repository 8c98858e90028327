/*
 * Loads another saved season file into a document of its own, with a quiet user interface. If the
 * file holds no finished season, it runs one season so that its day records can be compared.
 * Messages the loader or the engine would show are kept, and the last one becomes the reason when
 * no season results. A finished scenario is moved out of the document.
 */
#include "engine/other_season.h"

#include <algorithm>
#include <vector>

#include "engine/seasons.h"
#include "model/defaults.h"
#include "model/document.h"
#include "model/user_interface.h"
#include "storage/season_file.h"

namespace sporavel {

namespace {

// Shows nothing and answers as the batch runner does; keeps the messages.
class QuietUi : public UserInterface {
public:
    void message(const std::string& text, const std::string&, MessageIcon) override { messages.push_back(text); }
    std::vector<std::string> messages;
};

}  // namespace

std::span<const DayRecord> OtherSeason::days() const {
    if (!season || !season->seasonInProgress || season->dayRecords.empty()) return {};
    const std::size_t last = std::min<std::size_t>(static_cast<std::size_t>(std::max<int>(season->currentDay, 0)),
                                                   season->dayRecords.size() - 1);
    // Skips record 0, the season's start, and clamps currentDay to the records there are; for
    // example, currentDay 120 with 121 records gives days 1 to 120.
    return std::span<const DayRecord>(season->dayRecords).subspan(1, last);
}

OtherSeason loadOtherSeason(const std::string& resolvedPath, const std::string& documentPath) {
    OtherSeason result;
    const std::string& name = documentPath.empty() ? resolvedPath : documentPath;
    QuietUi quiet;
    Document d(builtInScenario());
    d.ui = &quiet;
    const Scenario& s = d.scenario;
    if (!storage::loadSeason(d, resolvedPath, name)) {
        // The loader has said why (an allocation failure included).
        result.message = quiet.messages.empty() ? "Cannot open file " + name : quiet.messages.back();
        return result;
    }
    if (s.seasonFinished) {
        result.source = OtherSeasonSource::Saved;
    } else {
        result.source = s.seasonInProgress ? OtherSeasonSource::Continued : OtherSeasonSource::Run;
        // Messages are counted before the run, so only a message the run adds is taken as its
        // reason.
        const std::size_t said = quiet.messages.size();
        if (runSeasons(d, 1, std::nullopt).startFailed) {
            result.message = quiet.messages.size() > said ? quiet.messages.back() : "The season cannot start.";
            return result;
        }
    }
    result.season = std::move(d.scenario);
    return result;
}

}  // namespace sporavel
