// Placeholder until the profile editing rules are written.
#pragma once
