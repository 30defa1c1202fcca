#pragma once

#include <string>

#include "platform/core/Json.h"

namespace sim {

class Simulator;

// The radio catalogue of the web service ("api/radio/..."), the radios' and episodes' pictures, and
// the episodes' audio: short WAV files made in code, served on 127.0.0.1 itself (the audio player does
// not go through the program's host mapping), with ranges. Faults for tests:
//   /fm/audio/broken.wav        not audio at all (the player fails)
//   /fm/audio/cut-<s>.wav       announces <s> seconds but the connection ends after a quarter of them
//   /fm/audio/held-<s>.wav      a tone of <s> seconds whose last two thirds wait for Simulator::releaseWaits
//   /fm/audio/missing.wav       404
//   /fm/audio/tone-<s>.wav      a tone of <s> seconds (0.5 to 600)
void installFmEndpoints(Simulator& simulator);

// The catalogue as served: the dialect radios, one page of the hot and of the selected radios, and the
// episodes of a radio (stream addresses against `audioBase`, "http://127.0.0.1:<port>").
plat::Json fmKessicRadios();
plat::Json fmHotRadios(long pageIndex, long pageCount);
plat::Json fmSelectedRadios(long pageIndex, long pageCount);
plat::Json fmEpisodes(const std::string& radioId, const std::string& audioBase);

// A mono 16-bit WAV of `seconds` at 8 kHz: a short tune of sine tones, different for each seed.
std::string fmWav(double seconds, unsigned seed = 0);
// The cover of radio or episode `name` (PNG).
std::string fmCoverPicture(const std::string& name, int size);

}  // namespace sim
