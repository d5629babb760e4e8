#include "data/timeline_file.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "data/production.h"
#include "data/toml_writing.h"

namespace {

std::string DoubleText(double value) { return ShortestText(value); }

bool IsPositiveZero(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  return bits == 0;
}

bool SameBits(float a, float b) { return std::memcmp(&a, &b, 4) == 0; }

bool IsTomlInteger(const std::string& text) { return text.find_first_of(".eEn") == std::string::npos; }

// What the reader makes of a number the writer printed: TOML integers go
// through a 64-bit integer, other numbers through a double.
float ReadBack(const std::string& text) {
  if (IsTomlInteger(text)) {
    long long integer = 0;
    std::from_chars(text.data(), text.data() + text.size(), integer);
    return float(integer);
  }
  return float(DoubleOf(text));
}

// The shortest text that reads back to the same float. A number in a TOML
// file is read as a double first; where rounding that double to a float
// lands on a neighbour (7.038531e-26 does), the double's own shortest form
// is exact. -0 needs a point to stay a float.
std::string FloatText(float value) {
  const std::string shortest = ShortestText(value);
  if (!std::isfinite(value)) return shortest;
  if (value == 0 && std::signbit(value)) return "-0.0";
  if (SameBits(ReadBack(shortest), value)) return shortest;
  return ShortestText(double(value));
}

// Key k of a curve; the last key's tangents and a step key's m1 are never
// read, and are left out.
std::string KeyText(const float* key, bool last) {
  std::string text = "[" + FloatText(key[0]) + ", " + FloatText(key[1]);
  if (last) return text + "]";
  if (key[2] == StepMarker) return text + ", \"step\"]";
  return text + ", " + FloatText(key[2]) + ", " + FloatText(key[3]) + "]";
}

// One component's curve: a constant as a bare number, two keys on the line,
// longer curves a key per line.
std::string CurveText(const float* keyPool, int32_t offset, int32_t count) {
  const float* keys = keyPool + offset + 1;
  const int32_t keyCount = count / 4;
  if (keyCount == 1 && IsPositiveZero(keys[0])) return FloatText(keys[1]);
  std::string text = "[";
  for (int32_t k = 0; k < keyCount; ++k) {
    const std::string key = KeyText(keys + 4 * k, k + 1 == keyCount);
    text += keyCount <= 2 ? (k ? ", " : "") + key : "\n    " + key + ",";
  }
  return text + (keyCount <= 2 ? "]" : "\n  ]");
}

// The demo's lists are named after the worlds they draw.
std::string ListOf(const Production& production, int32_t passList) {
  const char* name = PassListName(production, passList);
  return name ? std::string("list ") + name : "no list";
}

// A list the render graph does not have (a packed timeline from elsewhere)
// is written as its start, which the reader refuses with its line.
std::string PassListText(const Production& production, int32_t passList) {
  const char* name = PassListName(production, passList);
  return name ? TomlQuoted(name) : std::to_string(passList);
}

}  // namespace

std::string TimelineText(const Timeline& timeline, const Production& production) {
  const int32_t scenes = timeline.sceneCount;
  const float* beats = timeline.sceneBeats;
  const std::string length = FloatText(scenes > 0 ? beats[2 * scenes - 1] : 0);
  std::string text = "# A beatmarch timeline (see docs/timeline.md): " + std::to_string(scenes) +
                     (scenes == 1 ? " scene, " : " scenes, ") + length + (length == "1" ? " beat.\n" : " beats.\n");
  for (int32_t m = 0; m < scenes; ++m) {
    const int32_t passList = timeline.scenePassLists[m];
    text += "\n# Scene " + std::to_string(m) + ", " + ListOf(production, passList) + ", from beat " + FloatText(beats[2 * m]) +
            "\n";
    text += "[[scene]]\n";
    // A double holds the difference of two floats exactly unless one is
    // more than 2^29 times the other, so the length adds back to the end.
    text += "length = " + DoubleText(double(beats[2 * m + 1]) - double(beats[2 * m])) + "\n";
    text += "pass_list = " + PassListText(production, passList) + "\n";
    for (int32_t i = 0; i < SceneTrackCount(timeline, m); ++i) {
      const int32_t* track = SceneTrack(timeline, m, i);
      text += "\n  [[scene.track]]\n";
      text += "  uniform = " + TomlQuoted(timeline.names[TrackUniform(track)]) + "\n";
      for (int32_t c = 0; c < TrackComponentCount(track) && c < 4; ++c) {
        const KeyCurveRef curve = TrackCurve(track, c);
        text += std::string("  ") + TrackComponentNames[c] + " = " + CurveText(timeline.keyPool, curve.offset, curve.count) +
                "\n";
      }
    }
  }
  return text;
}
