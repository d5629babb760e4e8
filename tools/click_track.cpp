// click_track: the demo's beat grid as an MP3, to check the picture's sync by
// ear where the soundtrack is not at hand, and to give tests real music to
// play. A click on every beat at the production's tempo (146 BPM for the
// demo), a higher and louder one on the first beat of every bar, and the
// loudest, bell-like one on the first beat of every scene of its timeline (it
// wins over the other two).
//
//   click_track [--production DIR] [--timeline FILE] OUT.mp3
//                          write the track (tools/click-track builds and runs this)
//   click_track [...] --list
//                          print the beats that start a scene, one a line
//
// The 16-bit PCM is made here and piped into ffmpeg (libmp3lame, 44100 Hz
// mono, as the demo opens its audio device), which writes a hidden file
// beside OUT; that file is renamed into place only once the encoder has
// finished well. An OUT that is a device or pipe is written in place
// instead, never replaced. Ctrl+C, SIGTERM or a closed terminal leave no
// file behind. Exit codes: 0 done, 2 a bad command line, 128 + the signal
// when stopped, 1 anything else.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "data/production.h"
#include "data/production_folder.h"
#include "data/timeline_file.h"
#include "platform/child_process.h"
#include "platform/output_file.h"
#include "platform/stop_signals.h"
#include "timeline/timeline.h"

namespace {

constexpr int Failed = 1, BadCommandLine = 2, StoppedBySignal = 128;
// The clicks fall on the production's tempo exactly (its beats per minute, in
// doubles), not on the engine's 32-bit clock: they are there to check it.
constexpr int BeatsPerBar = 4;
constexpr int SampleRate = 44100;
constexpr double FullScale = 32767;
constexpr double TwoPi = 6.283185307179586;

enum ClickKind { Beat, Downbeat, SceneStart };

// A click: equal parts of one or two sines, rising over AttackSeconds so
// that the onset is sharp but does not crack, then decaying exponentially
// to exactly 0 at its length. The loudest peak leaves room for the MP3
// encoder's overshoot; clicks never overlap (a beat lasts 0.41 s).
struct ClickSound {
  double frequencies[2];  // Hz; 0 for no second part
  double peak;            // fraction of full scale
  double decaySeconds;    // time constant of the decay
  double lengthSeconds;
};
constexpr double AttackSeconds = 0.0005;
constexpr ClickSound Sounds[] = {
    /* Beat */ {{1000, 0}, 0.30, 0.008, 0.040},
    /* Downbeat */ {{1600, 0}, 0.55, 0.010, 0.050},
    /* SceneStart */ {{2500, 3700}, 0.80, 0.014, 0.080},
};

double BeatSeconds(int beat, double beatsPerMinute) { return beat * 60.0 / beatsPerMinute; }

int TimelineBeats(const Timeline& timeline) {
  return int(std::lround(TimelineEnd(timeline)));
}

// The beats on which the picture shows another scene than on the beat before,
// through the engine's own lookup.
std::vector<int> SceneStartBeats(const Timeline& timeline) {
  std::vector<int> beats;
  int previous = -1;
  for (int beat = 0; beat < TimelineBeats(timeline); ++beat) {
    const int scene = FindScene(timeline, float(beat)).scene;
    if (scene != previous) beats.push_back(beat);
    previous = scene;
  }
  return beats;
}

ClickKind KindOf(int beat, const std::vector<int>& sceneStarts) {
  if (std::find(sceneStarts.begin(), sceneStarts.end(), beat) != sceneStarts.end()) return SceneStart;
  return beat % BeatsPerBar == 0 ? Downbeat : Beat;
}

// Beats rarely fall on a sample: every sample is computed at its own time
// after the onset, so the click starts at the beat to a fraction of a sample.
void AddClick(std::vector<double>& mix, double onsetSeconds, const ClickSound& sound) {
  const double tail = std::exp(-sound.lengthSeconds / sound.decaySeconds);
  const int parts = sound.frequencies[1] > 0 ? 2 : 1;
  for (size_t n = size_t(std::ceil(onsetSeconds * SampleRate)); n < mix.size(); ++n) {
    const double t = double(n) / SampleRate - onsetSeconds;
    if (t >= sound.lengthSeconds) break;
    const double attack = std::min(1.0, t / AttackSeconds);
    const double decay = (std::exp(-t / sound.decaySeconds) - tail) / (1 - tail);
    double wave = 0;
    for (int part = 0; part < parts; ++part) wave += std::sin(TwoPi * sound.frequencies[part] * t);
    mix[n] += sound.peak * attack * decay * wave / parts;
  }
}

// The whole track as signed 16-bit little-endian samples, ffmpeg's s16le.
std::vector<uint8_t> SynthesizeTrack(const Timeline& timeline, double bpm) {
  const int beats = TimelineBeats(timeline);
  const std::vector<int> sceneStarts = SceneStartBeats(timeline);
  std::vector<double> mix(size_t(std::ceil(BeatSeconds(beats, bpm) * SampleRate)), 0.0);
  for (int beat = 0; beat < beats; ++beat) AddClick(mix, BeatSeconds(beat, bpm), Sounds[KindOf(beat, sceneStarts)]);
  std::vector<uint8_t> bytes;
  bytes.reserve(2 * mix.size());
  for (double sample : mix) {
    const auto value = uint16_t(int16_t(std::lround(sample * FullScale)));
    bytes.push_back(uint8_t(value & 0xff));
    bytes.push_back(uint8_t(value >> 8));
  }
  return bytes;
}

std::vector<std::string> EncoderCommand(const std::string& path) {
  return {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
          "-f", "s16le", "-ar", std::to_string(SampleRate), "-ac", "1", "-i", "pipe:0",
          "-c:a", "libmp3lame", "-b:a", "128k", "-f", "mp3", path};
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Empty when `out` can take the track; otherwise why not.
std::string OutputProblem(const std::string& out) {
  if (!EndsWith(out, ".mp3")) return "\"" + out + "\" does not end in .mp3";
  return OutputPathProblem(out);
}

int Report(int code, const std::string& cause) {
  std::fprintf(stderr, "click-track: %s\n", cause.c_str());
  return code;
}

// A stop signal is noted and acted on once the encoder has ended (it takes
// a second or two): the files it leaves are ours to remove.
int WriteTrack(const std::string& out, const Timeline& timeline, double bpm) {
  CatchStopSignals();
  const std::vector<uint8_t> pcm = SynthesizeTrack(timeline, bpm);
  EncoderOutput file;
  std::string error;
  // A pipe's open waits for its reader; a stop signal ends that wait.
  if (!OpenEncoderOutput(out, file, error)) {
    return Report(StopSignal() ? StoppedBySignal + StopSignal() : Failed, error);
  }
  const bool streamed = file.stream >= 0;
  const char* left = streamed ? "the track in it ends unfinished" : "no file was written";
  ChildProcess encoder;
  encoder.output = file.stream;
  if (!StartChild(EncoderCommand(streamed ? "pipe:1" : file.temporary), encoder, error)) {
    DropEncoderOutput(file);
    return Report(Failed, error + " (apt-get install ffmpeg)");
  }
  bool written = WriteToChild(encoder, pcm.data(), pcm.size(), error);
  if (written) {
    written = FinishChild(encoder, error);
  } else {
    StopChild(encoder);
  }
  if (StopSignal()) {
    DropEncoderOutput(file);
    return Report(StoppedBySignal + StopSignal(), "stopped by signal " + std::to_string(StopSignal()) + "; " + left);
  }
  if (!written) {
    DropEncoderOutput(file);
    return Report(Failed, error + "; " + left);
  }
  if (!KeepEncoderOutput(file, error)) return Report(Failed, error + "; no file was written");
  return 0;
}

constexpr const char* Usage =
    "usage: click-track [--production DIR] [--timeline FILE.toml] OUT.mp3\n"
    "                                 write a click track of the production's beats\n"
    "       click-track [--production DIR] [--timeline FILE.toml] --list\n"
    "                                 print the beats that start a scene\n"
    "\n"
    "With --production, the tempo, scenes and length are those of a production\n"
    "folder (see docs/production.md) rather than the demo's; with --timeline,\n"
    "the scenes and the length are those of a timeline file (docs/timeline.md).\n"
    "\n"
    "The demo: 408 beats at 146 BPM. 44100 Hz mono MP3 through ffmpeg: a 1 kHz click on\n"
    "every beat, a louder 1.6 kHz one on every bar's first beat, and the\n"
    "loudest, a 2.5 + 3.7 kHz bell, on the first beat of every scene. Play it\n"
    "with the demo through --music OUT.mp3.\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
    std::fputs(Usage, stdout);
    return 0;
  }
  // The bells follow the timeline's own scenes, the clicks the production's tempo.
  static Production production;
  static LoadedTimeline loaded;
  const Production* played = &BuiltInProduction();
  const Timeline* timeline = &played->timeline;
  if (arguments.size() >= 2 && arguments[0] == "--production") {
    if (const std::string problem = ReadProductionFolder(arguments[1], production); !problem.empty()) {
      return Report(BadCommandLine, problem);
    }
    played = &production;
    timeline = &production.timeline;
    arguments.erase(arguments.begin(), arguments.begin() + 2);
  }
  if (arguments.size() >= 2 && arguments[0] == "--timeline") {
    if (const std::string problem = LoadTimelineFile(arguments[1], *played, loaded); !problem.empty()) {
      return Report(BadCommandLine, problem);
    }
    timeline = &loaded.view;
    arguments.erase(arguments.begin(), arguments.begin() + 2);
  }
  if (arguments.size() == 1 && arguments[0] == "--list") {
    for (int beat : SceneStartBeats(*timeline)) std::printf("%d\n", beat);
    return 0;
  }
  if (arguments.size() != 1) {
    return Report(BadCommandLine, "takes one output file, OUT.mp3 (see --help); got " +
                                      std::to_string(arguments.size()) + " arguments");
  }
  const std::string& out = arguments[0];
  if (out.size() > 1 && out[0] == '-') return Report(BadCommandLine, "unknown option " + out + " (see --help)");
  const std::string problem = OutputProblem(out);
  if (!problem.empty()) return Report(BadCommandLine, problem);
  return WriteTrack(out, *timeline, played->beatsPerMinute);
}
