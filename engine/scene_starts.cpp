#include "engine/scene_starts.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "data/production.h"
#include "engine/glsl_dialect.h"
#include "engine/program_variants.h"
#include "graph/pass_executor.h"
#include "graph/render_state.h"
#include "graph/render_targets.h"
#include "timeline/camera.h"

namespace {

constexpr int InheritedFramesPerSecond = 60;

float BeatOfFrame(int frame, float beatsPerSecond) {
  const float seconds = float(frame) / float(InheritedFramesPerSecond);
  return seconds * beatsPerSecond;
}

// How many floats a value of `type` holds; 1 for an integer or a sampler.
int ComponentsOf(GLenum type) {
  switch (type) {
    case GL_FLOAT_VEC2: return 2;
    case GL_FLOAT_VEC3: return 3;
    case GL_FLOAT_VEC4: return 4;
    case GL_FLOAT_MAT3: return 9;
    case GL_FLOAT_MAT4: return 16;
    default: return 1;
  }
}

// The float types that glUniform{1,2,3,4}fv can set, by component count.
GLenum FloatTypeOf(int components) {
  const GLenum types[] = {GL_FLOAT, GL_FLOAT_VEC2, GL_FLOAT_VEC3, GL_FLOAT_VEC4};
  return types[components - 1];
}

bool IsFloatType(GLenum type) {
  return type == GL_FLOAT || type == GL_FLOAT_VEC2 || type == GL_FLOAT_VEC3 || type == GL_FLOAT_VEC4 ||
         type == GL_FLOAT_MAT3 || type == GL_FLOAT_MAT4;
}

// The names every pass sends besides its constants and the scene's tracks.
enum Sent { SentResolution, SentSeconds, SentBeats, SentLevelScale, SentView, SentFrustum, SentCount };
const char* const SentNames[SentCount] = {"uResolution", "uSeconds", "uBeats", "uLevelScale", "uV", "uFrustum"};
constexpr int NotAsked = -2;

// One program's uniforms as the frames leave them, kept on the CPU: what GL
// holds after the same uploads. An upload takes only where GL would take
// it, at a uniform of its type. Uniforms are numbered in the order GL
// lists them; the names the executor sends are looked up once.
struct Uniform {
  GLint location;
  GLenum type;
  float values[16];
};
struct ProgramValues {
  GLuint program = 0;
  std::vector<Uniform> uniforms;
  std::map<GLint, int> byLocation;
  int sent[SentCount];
  int images[MaxPassInputs];
  std::vector<int> named;  // by string index
};

int UniformNamed(ProgramValues& values, int& known, const char* name) {
  if (known == NotAsked) {
    const auto found = values.byLocation.find(glGetUniformLocation(values.program, name));
    known = found == values.byLocation.end() ? -1 : found->second;
  }
  return known;
}

int ImageUniform(ProgramValues& values, int unit) {
  const std::string name = "uImages[" + std::to_string(unit) + "]";
  return UniformNamed(values, values.images[unit], name.c_str());
}

// What a linked program holds before any upload: zeros, and the values of
// the initialisers.
ProgramValues ValuesAtLink(GLuint program, const Production& production) {
  ProgramValues values;
  values.program = program;
  std::fill(std::begin(values.sent), std::end(values.sent), NotAsked);
  std::fill(std::begin(values.images), std::end(values.images), NotAsked);
  values.named.assign(production.strings.size(), NotAsked);
  if (program == 0) return values;
  ForEachUniform(program, [&](const std::string&, GLint location, GLenum type) {
    values.byLocation[location] = int(values.uniforms.size());
    values.uniforms.push_back(Uniform{location, type, {}});
  });
  for (int i = 0; i < UniformDefaultCount; ++i) {
    const UniformDefault& initial = UniformDefaults[i];
    const auto found = values.byLocation.find(glGetUniformLocation(program, initial.name));
    if (found == values.byLocation.end()) continue;
    Uniform& uniform = values.uniforms[size_t(found->second)];
    if (uniform.type == FloatTypeOf(initial.components)) {
      std::copy(initial.values, initial.values + initial.components, uniform.values);
    }
  }
  return values;
}

// An upload: the uniform's number when it takes the value, else -1. Writes
// the value only when `floats` is given.
int Upload(ProgramValues& values, int index, GLenum type, const float* floats) {
  if (index < 0) return -1;
  Uniform& uniform = values.uniforms[size_t(index)];
  // glUniform1i sets an integer or a sampler; the float calls their own type.
  const bool takes = type == 0 ? !IsFloatType(uniform.type) : uniform.type == type;
  if (!takes) return -1;
  if (floats) std::copy(floats, floats + ComponentsOf(uniform.type), uniform.values);
  return index;
}

// The uploads of one entry, in the executor's order (see SendUniforms):
// into `values` when `apply`, and the numbers of the uniforms that take one
// into `written`.
struct Moment {
  const RenderState& state;
  int32_t scene;
  float seconds, beats;
};
void SendEntry(ProgramValues& values, const Moment& at, int pass, int target, bool apply,
               std::vector<int>& written) {
  const RenderState& state = at.state;
  const auto send = [&](int index, GLenum type, const float* floats) {
    const int took = Upload(values, index, type, apply ? floats : nullptr);
    if (took >= 0) written.push_back(took);
  };
  const Production& production = *state.production;
  const TargetExtent size = TargetSize(production, target, state.ScreenWidth, state.ScreenHeight);
  const float resolution[2] = {float(size.width), float(size.height)};
  send(UniformNamed(values, values.sent[SentResolution], SentNames[SentResolution]), GL_FLOAT_VEC2, resolution);
  send(UniformNamed(values, values.sent[SentSeconds], SentNames[SentSeconds]), GL_FLOAT, &at.seconds);
  send(UniformNamed(values, values.sent[SentBeats], SentNames[SentBeats]), GL_FLOAT, &at.beats);
  const LevelScale scale = LevelScaleOf(state);
  const float levelScale[2] = {scale.x, scale.y};
  send(UniformNamed(values, values.sent[SentLevelScale], SentNames[SentLevelScale]), GL_FLOAT_VEC2, levelScale);
  for (int i = 0; i < production.passes[pass].inputs.count; ++i) {
    const float unit = float(i);
    send(ImageUniform(values, i), 0, &unit);
  }
  const ProductionConstants& constants = production.passes[pass].constants;
  for (int c = 0; c < constants.count; ++c) {
    const PassConstant& constant = constants.entries[c];
    send(UniformNamed(values, values.named[size_t(constant.name)], production.stringPointers[size_t(constant.name)]),
         FloatTypeOf(constant.components), production.constantValues.data() + constant.offset);
  }
  const Timeline& timeline = *state.timeline;
  for (int32_t i = 0; i < SceneTrackCount(timeline, at.scene); ++i) {
    const int32_t* track = SceneTrack(timeline, at.scene, i);
    const int32_t name = TrackUniform(track);
    send(UniformNamed(values, values.named[size_t(name)], production.stringPointers[size_t(name)]),
         FloatTypeOf(TrackComponentCount(track)),
         state.tracks.TrackValues[i]);
  }
  send(UniformNamed(values, values.sent[SentView], SentNames[SentView]), GL_FLOAT_MAT4, state.tracks.ViewMatrix);
  send(UniformNamed(values, values.sent[SentFrustum], SentNames[SentFrustum]), GL_FLOAT_MAT4, state.FrustumMatrix);
}

// The entries of a scene's list that a normal frame sends uniforms to, in
// order: all but those left out and those into render-once targets.
template <typename Visit>
void ForEachSentEntry(const RenderState& state, int32_t scene, Visit visit) {
  const Production& production = *state.production;
  const ListEntries entries = EntriesOf(production, state.timeline->scenePassLists[scene]);
  for (int32_t e = entries.first; e < entries.end; ++e) {
    const int pass = PassOfEntry(production, e);
    const int target = production.passes[pass].target;
    if (state.plan[e].leftOut || (target != 0 && production.targets[target].once)) continue;
    visit(pass, target);
  }
}

// The values of `scene`'s programs that its frame reads before writing:
// every uniform of a program but those that the first entry drawing with it
// writes. Later entries of the program find their own writes, or an
// earlier entry's of the same frame.
void AddCarried(RenderState& state, std::vector<ProgramValues>& programs, int32_t scene) {
  bool seen[MaxPrograms] = {};
  std::vector<int> written;
  const Moment at{state, scene, 0, 0};
  ForEachSentEntry(state, scene, [&](int pass, int target) {
    const int program = state.production->passes[pass].program;
    if (seen[program]) return;
    seen[program] = true;
    ProgramValues& values = programs[size_t(program)];
    written.clear();
    SendEntry(values, at, pass, target, false, written);
    for (size_t u = 0; u < values.uniforms.size(); ++u) {
      if (std::find(written.begin(), written.end(), int(u)) != written.end()) continue;
      const Uniform& uniform = values.uniforms[u];
      state.carried.push_back({program, uniform.location, uniform.type, int32_t(state.carriedFloats.size())});
      state.carriedFloats.insert(state.carriedFloats.end(), uniform.values,
                                 uniform.values + ComponentsOf(uniform.type));
    }
  });
}

// Whether two runs of carried values hold the same, to keep one of them.
bool SameCarried(const RenderState& state, int32_t a, int32_t b, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const CarriedValue& x = state.carried[size_t(a + i)];
    const CarriedValue& y = state.carried[size_t(b + i)];
    if (x.program != y.program || x.location != y.location || x.type != y.type ||
        std::memcmp(&state.carriedFloats[size_t(x.first)], &state.carriedFloats[size_t(y.first)],
                    sizeof(float) * size_t(ComponentsOf(x.type))) != 0) {
      return false;
    }
  }
  return true;
}

// The units' textures as the precalc frame leaves them: every entry of the
// first scene's list that it draws (all but the screen's) binds its inputs
// in turn, as the executor does.
void WorkOutFrameStartUnits(RenderState& state) {
  std::fill(std::begin(state.FrameStartUnits), std::end(state.FrameStartUnits), UnitHoldsNothing);
  const Production& production = *state.production;
  const ListEntries entries = EntriesOf(production, state.timeline->scenePassLists[0]);
  for (int32_t e = entries.first; e < entries.end; ++e) {
    const int pass = PassOfEntry(production, e);
    const PlannedEntry& planned = state.plan[e];
    const int target = production.passes[pass].target;
    if (target == 0 || planned.leftOut) continue;
    const PassInputs& inputs = production.passes[pass].inputs;
    for (int i = 0; i < inputs.count; ++i) {
      const int input = inputs.textures[i];
      const TargetExtent size =
          TargetSize(production, TargetOfTexture(production, input), state.ScreenWidth, state.ScreenHeight);
      const bool noPixel = size.width == 0 || size.height == 0;
      state.FrameStartUnits[i] = i == planned.zeroInputUnit || noPixel ? UnitHoldsZero : input;
    }
    // The stand-in covers the target's own textures on the other units (WebGL2).
    if (state.UnusedUnitTexture == 0) continue;
    for (int i = inputs.count; i < MaxPassInputs; ++i) {
      const int32_t held = state.FrameStartUnits[i];
      if (held >= 0 && TargetOfTexture(production, held) == target) state.FrameStartUnits[i] = UnitHoldsStandIn;
    }
  }
}

}  // namespace

InheritedFrame LastFrameOfScene(float sceneEnd, float beatsPerSecond) {
  int frame = int(sceneEnd / beatsPerSecond * InheritedFramesPerSecond);
  while (frame > 0 && BeatOfFrame(frame, beatsPerSecond) >= sceneEnd) --frame;
  while (BeatOfFrame(frame + 1, beatsPerSecond) < sceneEnd) ++frame;
  return {float(frame) / float(InheritedFramesPerSecond), BeatOfFrame(frame, beatsPerSecond)};
}

void WorkOutSceneStarts(RenderState& state) {
  WorkOutFrameStartUnits(state);
  state.sceneStarts.clear();
  state.carried.clear();
  state.carriedFloats.clear();

  std::vector<ProgramValues> programs;
  const Production& production = *state.production;
  for (int k = 0; k < ProgramCountOf(production); ++k) programs.push_back(ValuesAtLink(state.Programs[k], production));

  // The tracks as the first scene begins: as the precalc frame leaves them,
  // which evaluates the first scene at beat 0. The state's own tracks and
  // frustum serve as the frames' while this runs, and are put back.
  const Timeline& timeline = *state.timeline;
  const TrackState keptTracks = state.tracks;
  float keptFrustum[16];
  std::copy(std::begin(state.FrustumMatrix), std::end(state.FrustumMatrix), keptFrustum);
  state.tracks = TrackState();
  EvaluateTracks(timeline, 0, 0.0f, state.tracks);
  RebuildFrustum(state.FrustumMatrix, state.ScreenWidth, state.ScreenHeight);

  std::vector<int> written;
  for (int32_t m = 0; m < timeline.sceneCount; ++m) {
    SceneInheritance start;
    std::copy(std::begin(state.tracks.ViewMatrix), std::end(state.tracks.ViewMatrix), start.view);
    start.firstCarried = int32_t(state.carried.size());
    const size_t floatsBefore = state.carriedFloats.size();
    AddCarried(state, programs, m);
    start.carriedCount = int32_t(state.carried.size()) - start.firstCarried;
    // A scene that inherits what the one before it did shares its values.
    const SceneInheritance* previous = m > 0 ? &state.sceneStarts.back() : nullptr;
    if (previous && previous->carriedCount == start.carriedCount &&
        SameCarried(state, previous->firstCarried, start.firstCarried, start.carriedCount)) {
      state.carried.resize(size_t(start.firstCarried));
      state.carriedFloats.resize(floatsBefore);
      start.firstCarried = previous->firstCarried;
    }
    state.sceneStarts.push_back(start);

    // Then what the scene's last frame at 60 frames a second sends. A scene
    // shorter than a frame has none of its own: the frame is an earlier
    // scene's.
    const InheritedFrame last = LastFrameOfScene(SceneEnd(timeline, m), production.beatsPerSecond);
    const SceneAt shown = FindScene(timeline, last.beat);
    EvaluateTracks(timeline, shown.scene, shown.localBeat, state.tracks);
    const Moment at{state, shown.scene, last.seconds, last.beat};
    ForEachSentEntry(state, shown.scene, [&](int pass, int target) {
      written.clear();
      SendEntry(programs[size_t(production.passes[pass].program)], at, pass, target, true, written);
    });
  }
  state.tracks = keptTracks;
  std::copy(std::begin(keptFrustum), std::end(keptFrustum), state.FrustumMatrix);
  // What each scene holds constant follows from what it begins with.
  MakeSceneVariants(state);
}
