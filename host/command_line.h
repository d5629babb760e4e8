// The command line. Without arguments the demo runs as produced: full screen
// at 1280 x 720, from the start, at normal speed.
#pragma once
#include <string>

enum class RunMode { Demo, Frame, Tracks, Export };

struct Options {
  RunMode mode = RunMode::Demo;
  bool windowed = false;
  int width = 1280;
  int height = 720;
  double beat = 0;        // --frame or --tracks
  std::string out;        // --frame's PNG
  double startBeat = 0;   // --start
  double speed = 1;       // --speed
  bool profile = false;   // --profile, or --profile-csv
  std::string profileCsv; // --profile-csv's file
  std::string music = "marvolt4.mp3";  // --music

  // --export: a folder of PNGs, or a video when the name ends in .mp4 or .mkv.
  std::string exportOut;
  int fps = 0;            // --fps, 1 to 1000
  double fromBeat = 0;    // --from: the first beat exported
  double toBeat = 408;    // --to: exported beats lie before it
  int shardIndex = 1;     // --shard I/N: the I-th (from 1) of N parts
  int shardCount = 1;
};

// True when --export writes a video (a name ending in .mp4 or .mkv) rather
// than a folder of PNGs.
bool IsVideoName(const std::string& path);

struct ParsedCommandLine {
  Options options;
  int exitCode = -1;  // >= 0: stop now with this code (help, or a bad command line)
};

ParsedCommandLine ParseCommandLine(int argc, char** argv);

// Parsers for the option values; false when the text is not acceptable.
bool ParseSize(const std::string& text, int& width, int& height);
// A plain decimal: an optional sign, digits with at most one point, nothing
// else (no spaces, exponents, hexadecimal, "inf" or "nan"). -0 reads as 0.
bool ParseDecimal(const std::string& text, double& value);
// "I/N" with 1 <= I <= N.
bool ParseShard(const std::string& text, int& index, int& count);
