// What a run is asked to do: the mode and its settings, as the command line
// (cli/) reads them. Without options the demo runs as produced: full screen
// at the production's size, from the start, at normal speed.
#pragma once
#include <string>

#include "data/production.h"
#include "engine/governor.h"
#include "timeline/timeline.h"

enum class RunMode { Demo, Frame, Tracks, Export, Dev, TimelineOut, ProductionOut, New };

struct Options {
  RunMode mode = RunMode::Demo;
  bool windowed = false;
  int width = ProductionWidth;
  int height = ProductionHeight;
  double beat = 0;        // --frame or --tracks
  std::string out;        // --frame's PNG
  // --level: --frame renders at this scale of each side (0.15 to 1) and
  // writes the picture as playing shows it at --size, scaled up; with
  // --level-raw, the level's own pixels.
  double level = 1;
  bool levelRaw = false;
  double startBeat = 0;   // --start
  double speed = 1;       // --speed
  // --frame-rate: what playing holds by rendering smaller (0: always at
  // --size); never for rendered frames or exports.
  int frameRate = DefaultFrameRate;
  bool profile = false;   // --profile, or --profile-csv
  std::string profileCsv; // --profile-csv's file
  std::string music = ProductionMusic;  // --music; "" for none
  bool audioClock = false;  // --clock audio: beats follow the music's position
  std::string shaders;      // --dev --shaders: the GLSL fragments' folder
  // What plays: the built-in production, or --production's folder, read
  // before anything else. Its size and music are the defaults of --size and
  // --music.
  const Production* production = &BuiltInProduction();
  std::string productionDir;
  std::string productionOut;  // --production-out: write what would play as a production folder
  std::string newDir;         // --new: write a production to start from (modes/new_production.h)
  // The timeline played: the production's, or --timeline's file, read
  // before anything else (in development mode it is then watched).
  const Timeline* timeline = &ProductionTimeline;
  std::string timelineFile;
  std::string timelineOut;  // --timeline-out: write the timeline played as a file

  // --export: a folder of PNGs, or a video when the name ends in .mp4 or .mkv
  // (in any case: VideoContainer).
  std::string exportOut;
  int fps = 0;            // --fps, 1 to 1000
  double fromBeat = 0;    // --from: the first beat exported
  double toBeat = TimelineEnd(ProductionTimeline);  // --to: exported beats lie before it
  int shardIndex = 1;     // --shard I/N: the I-th (from 1) of N parts
  int shardCount = 1;
};
