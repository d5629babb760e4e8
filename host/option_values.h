// The values the options take, read and checked the same way wherever they
// come from: the desktop command line, or the browser page's URL.
#pragma once
#include <string>

// Parsers for the option values; false when the text is not acceptable.
bool ParseSize(const std::string& text, int& width, int& height);
// A plain decimal: an optional sign, digits with at most one point, nothing
// else (no spaces, exponents, hexadecimal, "inf" or "nan"). -0 reads as 0.
bool ParseDecimal(const std::string& text, double& value);
// "I/N" with 1 <= I <= N.
bool ParseShard(const std::string& text, int& index, int& count);
// True when --export writes a video (a name ending in .mp4 or .mkv) rather
// than a folder of PNGs.
bool IsVideoName(const std::string& path);

// Each check reads `text` into its value and returns the one line that says
// what is wrong with it, naming `option`; empty when it is acceptable.
std::string CheckSize(const std::string& option, const std::string& text, int& width, int& height);
// A beat inside the timeline, [0, 408).
std::string CheckBeat(const std::string& option, const std::string& text, double& beat);
// The end of a range of beats, (0, 408].
std::string CheckEndBeat(const std::string& option, const std::string& text, double& beat);
std::string CheckFps(const std::string& option, const std::string& text, int& fps);
std::string CheckSpeed(const std::string& option, const std::string& text, double& speed);
