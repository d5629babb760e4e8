// The command line. Without arguments the demo runs as produced: full screen
// at 1280 x 720, from the start, at normal speed.
#pragma once
#include <string>

#include "host/option_values.h"

enum class RunMode { Demo, Frame, Tracks, Export, Dev };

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
  bool audioClock = false;  // --clock audio: beats follow the music's position
  std::string shaders;      // --dev --shaders: the GLSL fragments' folder

  // --export: a folder of PNGs, or a video when the name ends in .mp4 or .mkv
  // (in any case: VideoContainer).
  std::string exportOut;
  int fps = 0;            // --fps, 1 to 1000
  double fromBeat = 0;    // --from: the first beat exported
  double toBeat = 408;    // --to: exported beats lie before it
  int shardIndex = 1;     // --shard I/N: the I-th (from 1) of N parts
  int shardCount = 1;
};

struct ParsedCommandLine {
  Options options;
  int exitCode = -1;  // >= 0: stop now with this code (help, or a bad command line)
};

ParsedCommandLine ParseCommandLine(int argc, char** argv);
