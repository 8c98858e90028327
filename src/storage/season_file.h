// Saved season files (.SSN): one whole scenario as a flat binary image, and
// the start-up scenario STARTUP.SSN.
//
// The file is the 36-byte header (signature, version 62, 0) followed by the
// model's records in a fixed order; which items follow the summaries depends
// on the seasonInProgress and seasonFinished flags stored before them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/document.h"
#include "model/scenario.h"
#include "model/user_interface.h"

namespace sporavel::storage {

inline constexpr char kSignature[] = "SPORAVEL SAVED SEASON           ";  // 32 bytes, no terminator in the file
inline constexpr std::size_t kSignatureSize = 32;
inline constexpr std::int16_t kFormatVersion = 62;
inline constexpr std::size_t kHeaderSize = 36;
inline constexpr int kMaxSeasonLength = 999;
// Larger files are refused unread: no scenario comes near this size.
inline constexpr std::size_t kMaxFileSize = 64u << 20;
inline constexpr char kStartupName[] = "STARTUP.SSN";

// The saved season file image of a scenario.
std::vector<std::uint8_t> encodeSeason(const Scenario& s);

enum class DecodeResult {
    Ok,
    NotSporavel,   // the signature differs
    OtherVersion,  // the version word is not 62 or the word after it not 0
    Damaged,       // ends early, trailing bytes, or values the program cannot hold
    OutOfMemory,   // a record could not be created; already reported through the user interface
};

// Reads a saved season file image into `s`, which should hold a copy of the
// open scenario: fields the file does not hold keep their values. Does the
// model's part of loading (anchor positions, summary order, day records, the
// profile cursor, the "None" fungicide record, the results of an unfinished
// season). Unless the result is Ok, `s` is partly overwritten and must be
// thrown away. Never reads outside [data, data + size).
// A memory failure is told to `tell`; the overload without it tells nobody.
DecodeResult decodeSeason(Scenario& s, const std::uint8_t* data, std::size_t size, UserInterface& tell);
DecodeResult decodeSeason(Scenario& s, const std::uint8_t* data, std::size_t size);

// The document name of a file name: the part after the last '/' or '\',
// with a-z in upper case.
std::string documentNameOf(const std::string& fileName);

// Writes the scenario to `path` (see storage/output_file.h): a regular file
// is replaced only once every byte has reached the disk; a device or a FIFO is
// written in place. On failure the user is told, an existing regular file is
// left as it was, scenarioModified stays as it is and false is returned. On
// success scenarioModified is cleared.
bool saveSeason(Document& d, const std::string& path);
// The same, written to an open descriptor (standard output), which stays
// open; `name` stands for it in messages.
bool saveSeasonToDescriptor(Document& d, int descriptor, const std::string& name);

// Replaces the document's scenario with the saved season file at `resolvedPath`;
// `documentPath` is the name as the user gave it (used in messages and for the
// document name). The scenario changes only when the whole file was read;
// every refusal is reported. After a true return the menus, title, help topic
// and window have been refreshed.
bool loadSeason(Document& d, const std::string& resolvedPath, const std::string& documentPath);
// The same, reading an open descriptor (standard input) to its end; it stays open.
bool loadSeasonFromDescriptor(Document& d, int descriptor, const std::string& documentPath);

// At start-up (`name` = the command line) and for New (`name` empty): loads
// the named file, else STARTUP.SSN from the current directory or from
// `programDir`. True when a file was loaded.
bool openStartupScenario(Document& d, const std::string& name, const std::string& programDir);

}  // namespace sporavel::storage
