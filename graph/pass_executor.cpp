#include "graph/pass_executor.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "graph/pass_profiler.h"
#include "graph/render_targets.h"
#include "graph/render_state.h"
#include "timeline/camera.h"

namespace {

enum class FrameMode { Precalc, Normal, ScreenSizedOnce };

const GLenum DrawBufferList[MaxAttachments] = {
    GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2, GL_COLOR_ATTACHMENT3,
    GL_COLOR_ATTACHMENT4, GL_COLOR_ATTACHMENT5, GL_COLOR_ATTACHMENT6, GL_COLOR_ATTACHMENT7,
};

bool SkipPass(const Production& production, int target, FrameMode mode) {
  if (target == 0) return mode == FrameMode::Precalc || mode == FrameMode::ScreenSizedOnce;
  if (mode == FrameMode::Precalc) return false;
  const ProductionTarget& row = production.targets[target];
  // The width field alone says whether a target takes the screen's size.
  if (mode == FrameMode::ScreenSizedOnce) return !row.once || row.width != 0;
  return row.once;
}

void UploadVector(GLint location, int components, const float* values) {
  switch (components) {
    case 1: glUniform1fv(location, 1, values); break;
    case 2: glUniform2fv(location, 1, values); break;
    case 3: glUniform3fv(location, 1, values); break;
    default: glUniform4fv(location, 1, values); break;
  }
}

const char* const FixedUniformNames[FixedUniformCount] = {"uResolution", "uSeconds", "uBeats", "uLevelScale", "uV",
                                                          "uFrustum"};

// What is known of `program`, emptied when it is known of another.
ProgramInterface& Known(ProgramInterface& known, GLuint program, size_t names) {
  if (known.program != program) {
    known.program = program;
    std::fill(std::begin(known.fixed), std::end(known.fixed), UnknownLocation);
    std::fill(std::begin(known.images), std::end(known.images), UnknownLocation);
    known.named.assign(names, UnknownLocation);
    known.outputs = -1;
  }
  return known;
}

// What is known of the program in slot `k`.
ProgramInterface& InterfaceOf(RenderState& state, int k) {
  return Known(state.Interfaces[k], state.Programs[k], state.production->strings.size());
}

// The variant a normal frame of `scene` draws `program` with, when it is
// ready; null for the general program.
const ProgramVariant* ReadyVariant(const RenderState& state, int32_t scene, int program) {
  const size_t slot = size_t(scene) * size_t(ProgramCountOf(*state.production)) + size_t(program);
  if (slot >= state.sceneVariants.size() || state.sceneVariants[slot] < 0) return nullptr;
  const ProgramVariant& variant = state.variants[size_t(state.sceneVariants[slot])];
  return variant.status == VariantStatus::Ready ? &variant : nullptr;
}

ProgramVariant* ReadyVariant(RenderState& state, int32_t scene, int program) {
  return const_cast<ProgramVariant*>(ReadyVariant(static_cast<const RenderState&>(state), scene, program));
}

// A variant whose compile has ended is ready when it linked and writes the
// outputs its general program writes (so that the same attachments are
// drawn); one that is not stays unused, said once. A ready one finds its
// locations of the carried values' uniforms.
void TakeCompiledVariant(ProgramVariant& variant, GLuint general) {
  if (variant.status == VariantStatus::Compiling && ProgramCompleted(variant.handle)) {
    GLint linked = GL_FALSE;
    glGetProgramiv(variant.handle, GL_LINK_STATUS, &linked);
    const bool same = linked == GL_TRUE && FragmentOutputCount(variant.handle) == FragmentOutputCount(general);
    variant.status = same ? VariantStatus::Ready : VariantStatus::Failed;
    variant.ownLocations.clear();
    if (!same) {
      std::fprintf(stderr, "beatmarch: a variant of program %d %s; its scenes draw with the program itself:\n%s\n",
                   int(variant.program), linked == GL_TRUE ? "writes other outputs" : "failed to link",
                   ProgramLog(variant.handle).c_str());
    }
  }
  if (variant.status == VariantStatus::Ready && variant.ownLocations.empty()) {
    for (const auto& [location, name] : variant.uniformNames)
      variant.ownLocations.push_back(glGetUniformLocation(variant.handle, name.c_str()));
  }
}

// Calls visit(variant, program) for each variant of `scene`.
template <typename Visit>
void ForEachSceneVariant(RenderState& state, int32_t scene, Visit visit) {
  const int programs = ProgramCountOf(*state.production);
  const size_t first = size_t(scene) * size_t(programs);
  for (int k = 0; k < programs && first + size_t(k) < state.sceneVariants.size(); ++k) {
    const int32_t index = state.sceneVariants[first + size_t(k)];
    if (index >= 0) visit(state.variants[size_t(index)], k);
  }
}

// Takes up the variants of `scene` whose compiles have ended, once before its
// frame: a frame draws with one program for each of them throughout.
void TakeSceneVariants(RenderState& state, int32_t scene) {
  ForEachSceneVariant(state, scene, [&](ProgramVariant& variant, int program) {
    TakeCompiledVariant(variant, state.Programs[program]);
  });
}

// What a pass draws `program` with: in a normal frame, the scene's variant
// when it is ready.
ProgramInterface& DrawnWith(RenderState& state, int32_t scene, int program, bool normal) {
  ProgramVariant* variant = normal ? ReadyVariant(state, scene, program) : nullptr;
  if (!variant) return InterfaceOf(state, program);
  return Known(variant->known, variant->handle, state.production->strings.size());
}

// Where a carried value goes in a frame of `scene`: the general program's
// location, or the variant's of the same uniform (-1 when the variant holds
// it constant).
GLint CarriedLocation(RenderState& state, int32_t scene, const CarriedValue& value, GLuint& program) {
  program = state.Programs[value.program];
  const ProgramVariant* variant = ReadyVariant(state, scene, value.program);
  if (!variant) return value.location;
  program = variant->handle;
  for (size_t i = 0; i < variant->uniformNames.size(); ++i)
    if (variant->uniformNames[i].first == value.location) return variant->ownLocations[i];
  return -1;
}

// The target's attachments as draw buffers, GL_NONE for those the program
// writes no output to: their contents stay as they were, where WebGL2 would
// refuse the draw and desktop GL leaves them undefined.
void SetDrawBuffers(ProgramInterface& known, int attachments) {
  if (known.outputs < 0) known.outputs = FragmentOutputCount(known.program);
  GLenum buffers[MaxAttachments];
  for (int a = 0; a < attachments; ++a) buffers[a] = a < known.outputs ? DrawBufferList[a] : GL_NONE;
  glDrawBuffers(attachments, buffers);
}

GLint Fixed(ProgramInterface& locations, FixedUniform which) {
  GLint& location = locations.fixed[which];
  if (location == UnknownLocation) location = glGetUniformLocation(locations.program, FixedUniformNames[which]);
  return location;
}

GLint Image(ProgramInterface& locations, int unit) {
  GLint& location = locations.images[unit];
  if (location == UnknownLocation) {
    char name[32];
    std::snprintf(name, sizeof name, "uImages[%i]", unit);
    location = glGetUniformLocation(locations.program, name);
  }
  return location;
}

GLint Named(const RenderState& state, ProgramInterface& locations, int32_t name) {
  GLint& location = locations.named[size_t(name)];
  if (location == UnknownLocation) location = glGetUniformLocation(locations.program, state.production->stringPointers[size_t(name)]);
  return location;
}

void BindUnit(RenderState& state, int unit, GLuint texture) {
  glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(GL_TEXTURE_2D, texture);
  state.UnitTextures[unit] = texture;
}

// Units past the pass's inputs that hold one of `target`'s own textures get
// the stand-in (see UnusedUnitTexture).
void CoverTargetTextures(RenderState& state, int firstUnused, int target) {
  if (state.UnusedUnitTexture == 0 || target == 0) return;
  const GLuint* own = &state.Textures[TextureIndex(*state.production, target, 0)];
  const GLuint* ownEnd = own + state.production->targets[target].attachments;
  for (int i = firstUnused; i < MaxPassInputs; ++i) {
    if (std::find(own, ownEnd, state.UnitTextures[i]) == ownEnd) continue;
    BindUnit(state, i, state.UnusedUnitTexture);
  }
}

// What the programs hold as the scene begins, sent before its frame: the
// values its passes read before they write them, and the camera that its
// tracks move from. The units hold what the precalc frame left.
void BeginSceneFrame(RenderState& state, int32_t scene) {
  for (int unit = 0; unit < MaxPassInputs; ++unit) {
    const int32_t held = state.FrameStartUnits[unit];
    BindUnit(state, unit, held >= 0                    ? state.Textures[held]
                          : held == UnitHoldsZero      ? state.ZeroTexture
                          : held == UnitHoldsStandIn   ? state.UnusedUnitTexture
                                                       : 0);
  }
  if (state.sceneStarts.empty()) return;
  TakeSceneVariants(state, scene);
  const SceneInheritance& start = state.sceneStarts[size_t(scene)];
  std::copy(std::begin(start.view), std::end(start.view), state.tracks.ViewMatrix);
  for (int32_t i = 0; i < start.carriedCount; ++i) {
    const CarriedValue& value = state.carried[size_t(start.firstCarried + i)];
    GLuint program = 0;
    const GLint location = CarriedLocation(state, scene, value, program);
    glUseProgram(program);
    const float* floats = state.carriedFloats.data() + value.first;
    switch (value.type) {
      case GL_FLOAT: glUniform1fv(location, 1, floats); break;
      case GL_FLOAT_VEC2: glUniform2fv(location, 1, floats); break;
      case GL_FLOAT_VEC3: glUniform3fv(location, 1, floats); break;
      case GL_FLOAT_VEC4: glUniform4fv(location, 1, floats); break;
      case GL_FLOAT_MAT3: glUniformMatrix3fv(location, 1, GL_FALSE, floats); break;
      case GL_FLOAT_MAT4: glUniformMatrix4fv(location, 1, GL_FALSE, floats); break;
      default: glUniform1i(location, GLint(floats[0])); break;
    }
  }
}

// The unit that `pass` may read through the state's clamp-to-edge sampler
// now, by the value its program holds of the bounding uniform; -1 for none.
// Where the targets already clamp to the edge (WebGL2) there is no gain.
int EdgeClampedUnit(const RenderState& state, ProgramInterface& known, int pass) {
  if (state.EdgeSampler == 0 || NonRepeatingWrap == GL_CLAMP_TO_EDGE) return -1;
  for (const EdgeClampedInput& input : state.production->edgeClamped) {
    if (input.pass != pass) continue;
    const GLint location = Named(state, known, input.bound);
    if (location < 0) return -1;
    GLfloat value = 0;
    glGetUniformfv(known.program, location, &value);
    return value >= input.lowest && value <= input.highest ? input.unit : -1;
  }
  return -1;
}

// Whether `texture` belongs to a target too small to hold a pixel at a
// screen of this size. Such a texture has no storage: GL samples it as
// (0, 0, 0, 1), and WebGL warns on every draw that binds it.
bool HasNoPixelAt(const Production& production, int texture, int screenWidth, int screenHeight) {
  const int target = TargetOfTexture(production, texture);
  if (target == 0) return false;
  const TargetExtent size = TargetSize(production, target, screenWidth, screenHeight);
  return size.width == 0 || size.height == 0;
}

bool HasNoPixel(const RenderState& state, int texture) {
  return HasNoPixelAt(*state.production, texture, state.ScreenWidth, state.ScreenHeight);
}

// The shown size (see FullWidth).
int FullSide(int full, int rendered) { return full > 0 ? full : rendered; }

// An input without a pixel at the render size that has one at the shown
// size (a bloom level that a small level of dynamic resolution cannot hold)
// would add its share to the picture there: the nearest input that holds a
// pixel here, the pass's smallest, carries it instead of the zeros. -1: no
// stand-in (the input has no pixel at the shown size either, and adds
// nothing there).
int StandInFor(const RenderState& state, const PassInputs& inputs, int input) {
  const Production& production = *state.production;
  if (HasNoPixelAt(production, input, FullSide(state.FullWidth, state.ScreenWidth),
                   FullSide(state.FullHeight, state.ScreenHeight))) {
    return -1;
  }
  int smallest = -1;
  long smallestArea = 0;
  for (int i = 0; i < inputs.count; ++i) {
    const int texture = inputs.textures[i];
    if (HasNoPixel(state, texture)) continue;
    const TargetExtent size = TargetSize(production, TargetOfTexture(production, texture), state.ScreenWidth,
                                         state.ScreenHeight);
    const long area = long(size.width) * size.height;
    if (smallest < 0 || area < smallestArea) {
      smallest = texture;
      smallestArea = area;
    }
  }
  return smallest;
}

void SendUniforms(RenderState& state, ProgramInterface& locations, int pass, const PlannedEntry& planned, int target,
                  TargetExtent size, float seconds, float beats, int32_t scene) {
  glUniform2f(Fixed(locations, ResolutionUniform), float(size.width), float(size.height));
  glUniform1f(Fixed(locations, SecondsUniform), seconds);
  glUniform1f(Fixed(locations, BeatsUniform), beats);
  const LevelScale scale = LevelScaleOf(state);
  glUniform2f(Fixed(locations, LevelScaleUniform), scale.x, scale.y);

  const ProductionPass& row = state.production->passes[pass];
  const PassInputs& inputs = row.inputs;
  for (int i = 0; i < inputs.count; ++i) {
    // The zero texture stands in where the plan says so, and for a texture
    // without a pixel, of which only the colour is ever read (the bloom
    // composite's smallest levels at the smallest sizes): the same zeros,
    // unless the picture at its shown size has that pixel (StandInFor).
    int input = inputs.textures[i];
    bool zero = i == planned.zeroInputUnit;
    if (!zero && HasNoPixel(state, input)) {
      input = StandInFor(state, inputs, input);
      zero = input < 0;
    }
    BindUnit(state, i, zero ? state.ZeroTexture : state.Textures[input]);
    glUniform1i(Image(locations, i), i);
  }
  CoverTargetTextures(state, inputs.count, target);

  const ProductionConstants& constants = row.constants;
  for (int c = 0; c < constants.count; ++c) {
    const PassConstant& constant = constants.entries[c];
    UploadVector(Named(state, locations, constant.name), constant.components,
                 state.production->constantValues.data() + constant.offset);
  }

  const Timeline& timeline = *state.timeline;
  for (int32_t i = 0; i < SceneTrackCount(timeline, scene); ++i) {
    const int32_t* track = SceneTrack(timeline, scene, i);
    UploadVector(Named(state, locations, TrackUniform(track)), TrackComponentCount(track), state.tracks.TrackValues[i]);
  }

  glUniformMatrix4fv(Fixed(locations, ViewUniform), 1, GL_FALSE, state.tracks.ViewMatrix);
  glUniformMatrix4fv(Fixed(locations, FrustumUniform), 1, GL_FALSE, state.FrustumMatrix);
}

bool RunFrame(RenderState& state, float seconds, float beats, FrameMode mode) {
  const Timeline& timeline = *state.timeline;
  const SceneAt at = FindScene(timeline, beats);
  if (at.scene < 0) return false;
  // A normal frame begins from what its scene inherits; the frames that
  // draw the render-once images, from nothing, as loading's first did.
  if (mode == FrameMode::Normal) {
    BeginSceneFrame(state, at.scene);
  } else {
    state.tracks = TrackState();
  }
  EvaluateTracks(timeline, at.scene, at.localBeat, state.tracks);
  RebuildFrustum(state.FrustumMatrix, state.ScreenWidth, state.ScreenHeight);

  state.abandoned = false;
  PassProfiler* profiler = state.profiler;
  const bool once = mode == FrameMode::Precalc || mode == FrameMode::ScreenSizedOnce;
  if (profiler) BeginProfiledFrame(*profiler, once ? PrecalcGroup : 1 + at.scene, state.ScreenWidth, state.ScreenHeight);

  const Production& production = *state.production;
  const ListEntries entries = EntriesOf(production, timeline.scenePassLists[at.scene]);
  for (int32_t e = entries.first; e < entries.end; ++e) {
    const int pass = PassOfEntry(production, e);
    const PlannedEntry& planned = state.plan[e];
    const int target = production.passes[pass].target;
    if (SkipPass(production, target, mode) || planned.leftOut) continue;

    ProgramInterface& known = DrawnWith(state, at.scene, production.passes[pass].program, mode == FrameMode::Normal);
    glUseProgram(known.program);
    const TargetExtent size = TargetSize(production, target, state.ScreenWidth, state.ScreenHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, state.Framebuffers[target]);
    if (target != 0) SetDrawBuffers(known, production.targets[target].attachments);
    glViewport(0, 0, size.width, size.height);
    SendUniforms(state, known, pass, planned, target, size, seconds, beats, at.scene);
    // A target too small to hold a pixel (1/64 of a screen under 64 lines)
    // has no storage: its framebuffer is incomplete and a draw into it would
    // only raise a GL error. Its uniforms are still sent, as always.
    if (size.width == 0 || size.height == 0) continue;
    const int edgeClamped = EdgeClampedUnit(state, known, pass);
    if (edgeClamped >= 0) glBindSampler(GLuint(edgeClamped), state.EdgeSampler);
    if (profiler) BeginProfiledPass(*profiler, pass);
    if (planned.scissorDivisor > 0) {
      glEnable(GL_SCISSOR_TEST);
      glScissor(0, 0, ScissorSide(planned, size.width), ScissorSide(planned, size.height));
    }
    DrawFullScreen();
    if (planned.scissorDivisor > 0) glDisable(GL_SCISSOR_TEST);
    if (edgeClamped >= 0) glBindSampler(GLuint(edgeClamped), 0);
    if (profiler) EndProfiledPass(*profiler);
    if (state.afterPass && state.afterPass(state.afterPassData)) {
      state.abandoned = true;
      break;
    }
  }
  if (profiler) EndProfiledFrame(*profiler);
  // Drawn: what the scene's variants compile from now does not hold it up.
  if (mode == FrameMode::Normal) {
    ForEachSceneVariant(state, at.scene, [](ProgramVariant& variant, int) { StartVariant(variant); });
  }
  return true;
}

}  // namespace

void StartVariant(ProgramVariant& variant) {
  if (variant.status != VariantStatus::Waiting) return;
  std::vector<const char*> texts;
  for (const std::string& text : variant.texts) texts.push_back(text.c_str());
  variant.handle = StartFragmentProgram(int(texts.size()), texts.data());
  variant.status = VariantStatus::Compiling;
}

LevelScale LevelScaleOf(const RenderState& state) {
  // A side divided by itself is exactly 1.
  return {float(state.ScreenWidth) / float(FullSide(state.FullWidth, state.ScreenWidth)),
          float(state.ScreenHeight) / float(FullSide(state.FullHeight, state.ScreenHeight))};
}

GLuint ProgramDrawn(const RenderState& state, int32_t scene, int program) {
  const ProgramVariant* variant = ReadyVariant(state, scene, program);
  return variant ? variant->handle : state.Programs[program];
}

bool DrawsPassEveryFrame(const Production& production, int pass, int screenWidth, int screenHeight) {
  const int target = production.passes[pass].target;
  const TargetExtent size = TargetSize(production, target, screenWidth, screenHeight);
  return !SkipPass(production, target, FrameMode::Normal) && size.width > 0 && size.height > 0;
}

bool RenderFrame(RenderState& state, float seconds, float beats, bool precalc) {
  if (precalc) ++state.precalcFrames;
  return RunFrame(state, seconds, beats, precalc ? FrameMode::Precalc : FrameMode::Normal);
}

namespace {

// True when some pass of `program` draws into a target that is render-once
// (or, with `renderOnce` false, one that is not).
bool DrawsInto(const Production& production, int program, bool renderOnce) {
  for (const ProductionPass& pass : production.passes) {
    const bool once = pass.target != 0 && production.targets[pass.target].once;
    if (pass.program == program && once == renderOnce) return true;
  }
  return false;
}

}  // namespace

bool DrawsRenderOnce(const Production& production, int program) { return DrawsInto(production, program, true); }

bool DrawsPerFrame(const Production& production, int program) { return DrawsInto(production, program, false); }

void RenderScreenSizedOnce(RenderState& state) { RunFrame(state, 0.0f, 0.0f, FrameMode::ScreenSizedOnce); }
