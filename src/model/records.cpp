/*
 * Helpers for the fixed 21-byte name fields, the subpopulation tracking settings derived from a
 * scenario's mode, and the choice of user interface a document reports to.
 */
#include "model/records.h"

#include <algorithm>
#include <cstring>

#include "model/codepage.h"
#include "model/defaults.h"
#include "model/document.h"
#include "model/scenario.h"
#include "model/user_interface.h"

namespace sporavel {

void setName(Name& field, std::string_view text) {
    // Clearing first leaves every byte after the text NUL, and copying at most 20 bytes keeps the
    // last byte as terminator.
    field.fill('\0');
    const std::size_t n = std::min<std::size_t>(text.size(), kNameSize - 1);
    std::memcpy(field.data(), text.data(), n);
}

std::string nameString(const Name& field) {
    // Without a NUL the whole field is taken.
    const auto end = std::find(field.begin(), field.end(), '\0');
    return std::string(field.begin(), end);
}

std::string nameUtf8(const Name& field) { return cp1252ToUtf8(nameString(field)); }

std::string displayName(const Name& field) {
    std::string text = nameString(field);
    // For an all-blank name find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
    // text is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return cp1252ToUtf8(text);
}

void deriveTracking(Scenario& s) {
    // Any nonzero mode means 16 subpopulations, topFungicideBit 8 and tracking 1 to 4; zero gives
    // 4, bit 2 and tracking 0 to 1.
    const bool sixteen = s.subpopulationMode != 0;
    s.subpopulationCount = sixteen ? 16 : 4;
    s.topFungicideBit = s.subpopulationCount / 2;
    s.firstTracked = sixteen ? 1 : 0;
    s.lastTracked = sixteen ? 4 : 1;
}

void UserInterface::newCommand(Document& d) { newUntitledScenario(d); }

UserInterface& ui(Document& d) {
    static UserInterface quiet;  // stateless: shows nothing, answers as the batch runner does
    // Documents without their own interface all share this one static instance.
    return d.ui ? *d.ui : quiet;
}

}  // namespace sporavel
