// The help topics of the season's states, shared by the core (which moves a
// document between them) and the desktop program (which shows them on F1).
#pragma once

namespace sporavel::topic {

inline constexpr int kIndex = 314;
inline constexpr int kNoSeason = 316;  // no season running: before the first, or between seasons
inline constexpr int kRunning = 317;   // a season in progress
inline constexpr int kFinished = 318;  // a season that has ended

}  // namespace sporavel::topic
