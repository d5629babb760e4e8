// The values the options take, read and checked the same way wherever they
// come from: the desktop command line, or the browser page's URL.
#pragma once
#include <string>

#include "data/printable.h"

// Parsers for the option values; false when the text is not acceptable.
bool ParseSize(const std::string& text, int& width, int& height);
// A plain decimal: an optional sign, digits with at most one point, nothing
// else (no spaces, exponents, hexadecimal, "inf" or "nan"). -0 reads as 0.
bool ParseDecimal(const std::string& text, double& value);
// "I/N" with 1 <= I <= N.
bool ParseShard(const std::string& text, int& index, int& count);
// The container --export writes, by the name's ending in any case: "mp4"
// for .mp4, "matroska" for .mkv (ffmpeg's names); "" for any other name,
// which is a folder of PNGs.
std::string VideoContainer(const std::string& path);
// True when --export writes a video rather than a folder of PNGs.
bool IsVideoName(const std::string& path);

// Each check reads `text` into its value and returns the one line that says
// what is wrong with it, naming `option`; empty when it is acceptable.
std::string CheckSize(const std::string& option, const std::string& text, int& width, int& height);
// A beat inside a timeline that ends at `endBeat`: [0, endBeat).
std::string CheckBeat(const std::string& option, const std::string& text, double endBeat, double& beat);
// The end of a range of beats on it: (0, endBeat].
std::string CheckEndBeat(const std::string& option, const std::string& text, double endBeat, double& beat);
std::string CheckFps(const std::string& option, const std::string& text, int& fps);
// 0 (off) to 240 frames per second.
std::string CheckFrameRate(const std::string& option, const std::string& text, int& rate);
std::string CheckSpeed(const std::string& option, const std::string& text, double& speed);
// A level of dynamic resolution: the scale of each side, 0.15 to 1.
std::string CheckLevel(const std::string& option, const std::string& text, double& scale);
