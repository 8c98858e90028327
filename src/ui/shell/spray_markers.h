// Placeholder until the spray markers are built.
#pragma once
