/*
 * Reads a TOML timeline into the packed tables, refusing the first problem with one line placed at
 * the offending node. ReadTimelineFile fetches the bytes, and ReadTimelineText parses them and
 * walks each scene through ReadScene, ReadTrack, ReadComponentList and ReadCurve to build
 * SceneSource values. It then packs them with PackTimeline. Every reader returns "" on success or
 * a finished refusal, and the first refusal stops the whole read. A Reading shared across the
 * scenes caches the uniforms each pass list declares. The caller's tables are replaced only once
 * packing and the written-size check have both passed.
 */
#include "data/timeline_file.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

#include "data/glsl_uniforms.h"
#include "data/printable.h"
#include "data/production.h"
#include "data/toml_reading.h"
#include "data/toml_writing.h"
#include "platform/regular_file.h"

namespace {

// Doubles from 2^128 - 2^103 on round to infinity as floats.
const double FloatRangeEnd = std::ldexp(1.0, 128) - std::ldexp(1.0, 103);

// What a refusal names before its cause: "scene 2, track uFoo: ".
std::string SceneWhere(size_t scene) { return "scene " + std::to_string(scene) + ": "; }
// The track is shown through ShownInput, because the name comes from the file. Before the uniform
// is known it is the track's position instead.
std::string TrackWhere(size_t scene, const std::string& track) {
  return "scene " + std::to_string(scene) + ", track " + ShownInput(track) + ": ";
}

std::string Refusal(const std::string& file, const toml::source_region& at, const std::string& where,
                    const std::string& what) {
  return TomlPlace(file, at) + where + what;
}

std::string Quoted(std::string_view text) { return "\"" + ShownInput(std::string(text)) + "\""; }


// The 32-bit float a TOML number stands for; false when it is infinite, not
// a number, or beyond what a float holds. Integers are numbers too.
bool FloatOf(const toml::node& node, float& value) {
  // Integers are always accepted. Even the largest 64-bit integer rounds to a finite float.
  if (const auto* integer = node.as_integer()) {
    value = float(integer->get());
    return true;
  }
  // Callers check is_number first, so a non-integer node here is a floating-point one.
  const double real = node.as_floating_point()->get();
  // The negated test refuses NaN, infinities and any magnitude that would round to infinity as a
  // float.
  if (!(std::fabs(real) < FloatRangeEnd)) return false;
  value = float(real);
  return true;
}

std::string DoubleText(double value) { return ShortestText(value); }

// A number of the file as it reads there.
std::string NumberText(const toml::node& node) {
  if (const auto* integer = node.as_integer()) return std::to_string(integer->get());
  return DoubleText(node.as_floating_point()->get());
}

// Why a key's number cannot be taken, or "" when it can: FloatOf, and the
// range that keeps every curve finite.
std::string KeyNumberProblem(const toml::node& node, float& value) {
  // There are three outcomes: accepted; a finite float beyond 1e18; or no finite float at all. The
  // message quotes the number as the file wrote it.
  const bool finite = FloatOf(node, value);
  if (finite && std::fabs(value) <= LargestKeyNumber) return "";
  return NumberText(node) + (finite ? " lies outside -1e18 to 1e18, the range of a key's numbers"
                                    : " is not a finite 32-bit float");
}

// The pass lists' names as a file gives them: "A", "B" or "C" in the demo.
std::string PassListChoices(const Production& production) {
  // For three lists this gives "A", "B" or "C". At i = 1 the separator is a comma, and at the last
  // index it is " or ". A single list gives just its quoted name.
  const size_t count = production.lists.size();
  std::string choices;
  for (size_t i = 0; i < count; ++i) {
    choices += std::string(i == 0 ? "" : i + 1 == count ? " or " : ", ") + "\"" +
               ShownInput(production.lists[i].name) + "\"";
  }
  return choices;
}

// The start of the pass list that a scene's pass_list names; -1 for none. A
// name, or as files written before the lists had names say, the list's start.
int32_t PassListOf(const Production& production, const toml::node& node) {
  // An integer counts only when it equals a list's start exactly, such as 0, 48 or 96 for the
  // lists of render_graph.h. Any other type gives -1.
  if (const auto* name = node.as_string()) return PassListNamed(production, name->get());
  if (const auto* start = node.as_integer()) {
    for (const ProductionList& list : production.lists)
      if (start->get() == list.start) return list.start;
  }
  return -1;
}

bool IsCameraTrack(const std::string& name) { return name == "uOrigin" || name == "uAngles"; }

// ---- The file's parts ----

struct Reading {
  // Both members are references, so a Reading must not outlive the file name and the production it
  // was built from.
  const std::string& file;
  const Production& production;
  std::map<int32_t, UniformDeclarations> declarations;  // by pass list, as scenes need them
};

std::string ReadCurve(Reading& reading, const toml::node& node, const std::string& where, const char* component,
                      Curve& curve) {
  const std::string name(component);
  // A bare number becomes a single key at beat 0: a constant curve.
  if (node.is_number()) {
    float value;
    if (std::string problem = KeyNumberProblem(node, value); !problem.empty()) {
      return Refusal(reading.file, node.source(), where, name + " = " + problem);
    }
    curve.keys.push_back({0, value, 0, 0});
    return "";
  }
  const toml::array* keys = node.as_array();
  if (!keys) return Refusal(reading.file, node.source(), where, name + " must be a number or an array of keys");
  if (keys->empty()) return Refusal(reading.file, node.source(), where, name + " has no keys");
  for (size_t k = 0; k < keys->size(); ++k) {
    const toml::node& entry = *keys->get(k);
    const std::string key = name + " key " + std::to_string(k);
    const toml::array* parts = entry.as_array();
    const size_t size = parts ? parts->size() : 0;
    const bool last = k + 1 == keys->size();
    // value<std::string_view>() is empty for a non-string node, so only the text "step" in third
    // place makes a step key.
    const bool step = size == 3 && parts->get(2)->value<std::string_view>() == "step";
    // The accepted shapes are four numbers, three with "step", or two only for the last key, whose
    // tangents nothing reads. A non-array entry has size 0 and is refused.
    bool shaped = (size == 4 || step || (size == 2 && last));
    for (size_t p = 0; shaped && p < size; ++p) shaped = parts->get(p)->is_number() || (p == 2 && step);
    if (!shaped) {
      return Refusal(reading.file, entry.source(), where,
                     key + " is not [beat, value, m0, m1], [beat, value, \"step\"] or, as the last key, [beat, value]");
    }
    // A step key's m0 carries StepMarker. A two-element last key keeps tangents of 0.
    float floats[4] = {0, 0, step ? StepMarker : 0, 0};
    for (size_t p = 0; p < size; ++p) {
      if (p == 2 && step) continue;
      if (std::string problem = KeyNumberProblem(*parts->get(p), floats[p]); !problem.empty()) {
        return Refusal(reading.file, parts->get(p)->source(), where, key + ": " + problem);
      }
    }
    // The comparison uses floats after rounding. Two beats that differ in the file but round to
    // the same float are therefore refused here.
    if (k > 0 && !(floats[0] > curve.keys.back().time)) {
      return Refusal(reading.file, entry.source(), where,
                     key + " at beat " + NumberText(*parts->get(0)) + " does not come after key " +
                         std::to_string(k - 1) + ": beats must increase");
    }
    curve.keys.push_back({floats[0], floats[1], floats[2], floats[3]});
  }
  return "";
}

// The components a track gives, checked to be x, y, z, w in that order with
// none skipped; their count in `count`.
std::string ReadComponentList(Reading& reading, const toml::table& table, const std::string& where, size_t& count) {
  // count is the length of the unbroken run from x. For example, given x, y and w, count is 2, and
  // w is refused as "w without z".
  const toml::node* given[4];
  for (int c = 0; c < 4; ++c) given[c] = table.get(TrackComponentNames[c]);
  count = 0;
  while (count < 4 && given[count]) ++count;
  if (count == 0) {
    return Refusal(reading.file, table.source(), where, "no components: give x, then y, z, w as the uniform needs");
  }
  for (size_t c = count; c < 4; ++c) {
    if (given[c]) {
      return Refusal(reading.file, given[c]->source(), where,
                     std::string(TrackComponentNames[c]) + " without " + TrackComponentNames[count] +
                         ": components are x, y, z, w, none skipped");
    }
  }
  for (size_t c = 1; c < count; ++c) {
    // A component placed in the text before the one it should follow is refused, so the file's
    // order always matches the packed order.
    if (TomlBefore(given[c]->source(), given[c - 1]->source())) {
      return Refusal(reading.file, given[c]->source(), where,
                     std::string(TrackComponentNames[c]) + " comes before " + TrackComponentNames[c - 1] +
                         ": components are x, y, z, w in that order");
    }
  }
  return "";
}

std::string ReadTrack(Reading& reading, const toml::node& node, size_t scene, size_t index, int32_t passList,
                      TrackSource& track) {
  const toml::table* table = node.as_table();
  std::string where = TrackWhere(scene, std::to_string(index));
  if (!table) return Refusal(reading.file, node.source(), where, "a track must be a table ([[scene.track]])");
  const toml::node* uniform = table->get("uniform");
  if (!uniform) return Refusal(reading.file, table->source(), where, "no uniform");
  if (!uniform->is_string()) return Refusal(reading.file, uniform->source(), where, "uniform must be a name in quotes");
  track.name = uniform->as_string()->get();
  where = TrackWhere(scene, track.name);
  if (const toml::key* unknown = UnknownKey(*table, {"uniform", "x", "y", "z", "w"})) {
    return Refusal(reading.file, unknown->source(), where, "unknown key " + Quoted(unknown->str()));
  }

  // The camera's two tracks move the view matrix; every other track must be
  // a uniform that a program of the scene's pass list declares, as a float
  // or a vector that its components fill.
  const std::string& name = track.name;
  // The camera tracks skip the declaration lookup and always take three components.
  int components = 3;
  if (!IsCameraTrack(name)) {
    // Each pass list's declarations are gathered once, on the first track that needs them, and
    // then reused by later scenes.
    auto known = reading.declarations.find(passList);
    if (known == reading.declarations.end()) {
      known = reading.declarations.emplace(passList, DeclaredByPassList(reading.production, passList)).first;
    }
    const auto declared = known->second.find(name);
    if (declared == known->second.end()) {
      return Refusal(reading.file, uniform->source(), where,
                     "no program of pass list \"" + ShownInput(PassListName(reading.production, passList)) +
                         "\" declares this uniform");
    }
    components = declared->second.components;
    // 0 components means the declared type is neither a float nor a vector, and the message names
    // that type.
    if (components == 0) {
      return Refusal(reading.file, uniform->source(), where,
                     "the programs declare it a " + declared->second.type + ", which no track can drive");
    }
  }

  size_t count = 0;
  std::string problem = ReadComponentList(reading, *table, where, count);
  if (!problem.empty()) return problem;
  // ReadComponentList has already refused zero components, so count - 1 is a valid index. For
  // example, a vec3 uniform given x and y is refused with "takes x, y and z, not x and y".
  if (int(count) != components) {
    static const char* const needs[] = {"", "x", "x and y", "x, y and z", "x, y, z and w"};
    return Refusal(reading.file, table->get(TrackComponentNames[count - 1])->source(), where,
                   std::string(IsCameraTrack(name) ? "the camera" : "its uniform") + " takes " + needs[components] +
                       ", not " + needs[count]);
  }
  track.components.resize(count);
  for (size_t c = 0; c < count; ++c) {
    problem = ReadCurve(reading, *table->get(TrackComponentNames[c]), where, TrackComponentNames[c], track.components[c]);
    if (!problem.empty()) return problem;
  }
  return "";
}

std::string ReadScene(Reading& reading, const toml::node& node, size_t m, float start, SceneSource& scene) {
  const toml::table* table = node.as_table();
  const std::string where = SceneWhere(m);
  if (!table) return Refusal(reading.file, node.source(), where, "a scene must be a table ([[scene]])");
  if (const toml::key* unknown = UnknownKey(*table, {"length", "pass_list", "track"})) {
    return Refusal(reading.file, unknown->source(), where, "unknown key " + Quoted(unknown->str()));
  }

  const toml::node* length = table->get("length");
  if (!length) return Refusal(reading.file, table->source(), where, "no length (in beats, above 0)");
  // Any other type becomes NaN, which the next test refuses.
  const double beats = length->is_integer() ? double(length->as_integer()->get())
                       : length->is_floating_point() ? length->as_floating_point()->get()
                                                     : std::nan("");
  if (!(beats > 0) || !std::isfinite(beats)) {
    return Refusal(reading.file, length->source(), where, "length must be a number of beats above 0");
  }
  // The end is computed in double so the limit check sees the exact sum before it is rounded to a
  // float.
  const double end = double(start) + beats;
  if (end > MaxTimelineBeats) {
    return Refusal(reading.file, length->source(), where,
                   "the timeline would end at beat " + DoubleText(end) + ", past beat " +
                       DoubleText(MaxTimelineBeats) + ", the last it may reach");
  }
  scene.start = start;
  scene.end = float(end);
  // A small length can vanish in rounding. At beat 4096 a float step is 1/2048, so a length of
  // 0.0001 leaves the end equal to the start.
  if (!(scene.end > scene.start)) {
    return Refusal(reading.file, length->source(), where,
                   "length is too short to end the scene after its start in 32-bit floats");
  }

  const toml::node* passList = table->get("pass_list");
  const Production& production = reading.production;
  if (!passList) {
    return Refusal(reading.file, table->source(), where, "no pass_list (" + PassListChoices(production) + ")");
  }
  scene.passList = PassListOf(production, *passList);
  if (scene.passList < 0) {
    return Refusal(reading.file, passList->source(), where,
                   "pass_list must name a pass list of the render graph: " + PassListChoices(production));
  }

  const toml::node* tracks = table->get("track");
  // A scene without tracks is allowed.
  if (!tracks) return "";
  if (!tracks->is_array()) {
    return Refusal(reading.file, tracks->source(), where, "track must be an array of tables ([[scene.track]])");
  }
  const toml::array& list = *tracks->as_array();
  // The refusal points at the first track past the limit.
  if (list.size() > MaxSceneTracks) {
    return Refusal(reading.file, list.get(MaxSceneTracks)->source(), where,
                   std::to_string(list.size()) + " tracks, more than the " + std::to_string(MaxSceneTracks) +
                       " a scene may have");
  }
  scene.tracks.resize(list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string problem = ReadTrack(reading, *list.get(i), m, i, scene.passList, scene.tracks[i]);
    if (!problem.empty()) return problem;
  }
  return "";
}

}  // namespace

std::string ReadTimelineText(const std::string& text, const std::string& fileName, const Production& production,
                             PackedTimeline& packed) {
  toml::table root;
  if (std::string problem = ParseTomlText(text, fileName, root); !problem.empty()) return problem;
  // Only "scene" may appear at the top level.
  if (const toml::key* unknown = UnknownKey(root, {"scene"})) {
    return Refusal(fileName, unknown->source(), "",
                   "unknown key " + Quoted(unknown->str()) + ": a timeline holds [[scene]] tables");
  }
  const toml::node* scenes = root.get("scene");
  if (!scenes) {
    return Refusal(fileName, {{1, 1}, {1, 1}, {}}, "", "no [[scene]] table: a timeline has at least one scene");
  }
  if (!scenes->is_array() || scenes->as_array()->empty()) {
    return Refusal(fileName, scenes->source(), "", "scene must be an array of tables ([[scene]]), at least one");
  }
  const toml::array& list = *scenes->as_array();

  Reading reading{fileName, production, {}};
  std::vector<SceneSource> sources(list.size());
  // Each scene starts at the previous scene's end, so PackTimeline's continuity check holds by
  // construction.
  float start = 0;
  for (size_t m = 0; m < list.size(); ++m) {
    const std::string problem = ReadScene(reading, *list.get(m), m, start, sources[m]);
    if (!problem.empty()) return problem;
    start = sources[m].end;
  }
  std::string error;
  // PackTimeline repeats CheckScene. Its messages carry no position, so they get only the file
  // name in front.
  PackedTimeline read = PackTimeline(sources, production, error);
  if (!error.empty()) return Printable(fileName) + ": " + error;
  // What is read can be written out and read again: the written form, with
  // its comments and a key a line, is often longer than a terse file.
  const size_t written = TimelineText(ViewOf(read, production.stringPointers.data()), production).size();
  if (written > size_t(TimelineFileByteLimit)) {
    char size[32];
    std::snprintf(size, sizeof size, "%.1f", double(written) / double(1 << 20));
    return Printable(fileName) + ": holds more than a timeline may: written out it would take " + size +
           " MiB, over the " + std::to_string(TimelineFileByteLimit >> 20) + " MiB a timeline file may hold";
  }
  // packed is replaced only here, so every refusal above leaves the caller's tables as they were.
  packed = std::move(read);
  return "";
}

std::string ReadTimelineFile(const std::string& path, const Production& production, PackedTimeline& packed) {
  std::string text;
  // The byte limit is passed on, so an oversized file is refused without reading its text.
  const FileReadResult read = ReadRegularFile(path, TimelineFileByteLimit, text);
  switch (read.status) {
    case FileRead::Done: return ReadTimelineText(text, path, production, packed);
    case FileRead::Missing: return Printable(path) + ": no such file";
    case FileRead::NotRegular: return Printable(path) + ": is " + read.detail + ", not a timeline file";
    case FileRead::TooLarge:
      return Printable(path) + ": is larger than " + std::to_string(TimelineFileByteLimit >> 20) +
             " MiB, too large for a timeline file";
    case FileRead::Failed: return Printable(path) + ": cannot be read: " + read.detail;
  }
  // Reached only for a status that none of the cases above handles.
  return Printable(path) + ": cannot be read";
}

std::string LoadTimelineFile(const std::string& path, const Production& production, LoadedTimeline& loaded) {
  PackedTimeline packed;
  // The file is read into a local first, so a refusal leaves `loaded` unchanged.
  if (std::string problem = ReadTimelineFile(path, production, packed); !problem.empty()) return problem;
  loaded.packed = std::move(packed);
  // The view is built after the move, so it points at loaded.packed's storage rather than the
  // local's.
  loaded.view = ViewOf(loaded.packed, production.stringPointers.data());
  return "";
}

// The scenes' beats are indexed here as timeline.h lays them out, and the
// records read through its inline accessors, so that the build's packer
// needs none of the engine's code.
