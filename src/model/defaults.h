// The built-in defaults.
#pragma once

#include "model/scenario.h"

namespace sporavel {

struct Scenario;
struct Document;
class UserInterface;

// Overwrites the parameters that have built-in defaults; leaves every other
// field (populations, season state of an earlier season) as it is.
void applyDefaults(Scenario& s);

// What start-up and New do when no saved season file is loaded: the built-in
// defaults, the default susceptibility profile and a summary list of one
// empty record; then `tell`'s View menu and menu state are refreshed.
void resetToBuiltInDefaults(Scenario& s, UserInterface& tell);

// A scenario holding the built-in defaults (resetToBuiltInDefaults on a new one).
Scenario builtInScenario();

// The New command without a start-up file: releases the day records and the
// spray list, applies the built-in defaults, empties the document's name and
// path and clears cannotContinue.
void newUntitledScenario(Document& d);

// Applies a choice of the two sprayed fungicides as the selection dialog
// does: equal entries make the second "None".
void selectFungicides(Scenario& s, int first, int second);

}  // namespace sporavel
