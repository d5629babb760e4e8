// What the render graph keeps between frames: the size the picture is
// rendered at, the GL objects created during loading, and the timeline state
// that every frame re-evaluates. The host holds one for the whole run; tests
// make their own.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "platform/gl.h"

#include "data/production.h"
#include "graph/pass_plan.h"
#include "timeline/timeline.h"

// What the executor asks a program once and keeps: the locations of its
// uniforms, looked up by name on first use (the names every pass is sent,
// uImages[i], and the string-table names of constants and tracks), and how
// many fragment outputs it writes. They belong to `program`; a slot that
// holds another program starts afresh.
enum FixedUniform {
  ResolutionUniform,
  SecondsUniform,
  BeatsUniform,
  LevelScaleUniform,
  ViewUniform,
  FrustumUniform,
  FixedUniformCount
};
constexpr GLint UnknownLocation = -2;  // not looked up yet (GL's own "none" is -1)

struct ProgramInterface {
  GLuint program = 0;
  GLint fixed[FixedUniformCount];
  GLint images[MaxPassInputs];
  std::vector<GLint> named;  // by string index
  GLint outputs = -1;  // -1: not asked yet
};

// A value that a program holds as a scene begins and that the scene's frame
// reads before writing it: a uniform no track of the scene drives, say.
// Worked out at loading (engine/scene_starts.h) and sent as each frame of
// the scene begins.
struct CarriedValue {
  int32_t program;   // an index of Programs
  GLint location;
  GLenum type;       // a float, vector or matrix type, or an integer or sampler type
  int32_t first;     // its components in carriedFloats; an integer's value as a float
};

struct SceneInheritance {
  // The camera as the scene begins: tracks move only the parts of the view
  // matrix they drive. (Every track slot a frame sends it writes first.)
  float view[16] = {};
  int32_t firstCarried = 0;
  int32_t carriedCount = 0;  // of carried, from firstCarried
};

// A program compiled again with the conditions that read uniforms some
// scenes hold constant reading the constants (engine/program_variants.h), so
// that the compiler folds what they steer. Its compile starts after the
// first normal frame of a scene that draws with it; a normal frame of such
// a scene draws with it in place of Programs[program] once the driver has
// linked it, and until then, as every other frame, with the general program.
enum class VariantStatus { Waiting, Compiling, Ready, Failed };
struct ProgramVariant {
  int32_t program = -1;  // the general program's index
  GLuint handle = 0;     // 0 while waiting
  VariantStatus status = VariantStatus::Waiting;
  std::string key;  // the texts it is compiled from, joined: the same key, the same program
  std::vector<std::string> texts;  // those texts as this build's driver takes them
  GLuint general = 0;  // the general program whose uniforms `uniformNames` lists
  // The general program's uniforms, by location, for the carried values
  // (which name the general program's locations) to find the variant's
  // own: ownLocations, looked up once it is ready (-1 for a uniform it holds
  // constant or does not use).
  std::vector<std::pair<GLint, std::string>> uniformNames;
  std::vector<GLint> ownLocations;
  ProgramInterface known;  // its locations, as the executor asks them
};

// What a sampler unit holds as a frame begins, beside a texture index.
constexpr int32_t UnitHoldsNothing = -1, UnitHoldsZero = -2, UnitHoldsStandIn = -3;
static_assert(MaxPassInputs == 8, "FrameStartUnits below starts with a value per unit");

struct RenderState {
  // The render size: every screen-relative target derives from it. Target 0
  // is ScreenFramebuffer, which is 0 when the picture goes straight to a
  // window and an off-screen RGBA8 framebuffer of this size otherwise.
  int ScreenWidth = 0;
  int ScreenHeight = 0;
  GLuint ScreenFramebuffer = 0;
  // The size the picture is shown at (--size), when the render size is a
  // smaller level of it (dynamic resolution); 0: the render size. Passes get
  // the ratio of the two as uLevelScale, so that what is a length in the
  // picture's pixels (a blur's reach, a line's width) keeps its length there;
  // at the shown size the ratio is exactly 1 and changes nothing.
  int FullWidth = 0;
  int FullHeight = 0;

  // What is drawn: the graph, its programs' fragments and uniform names.
  const Production* production = &BuiltInProduction();
  GLuint Programs[MaxPrograms] = {};
  ProgramInterface Interfaces[MaxPrograms] = {};
  GLuint Framebuffers[MaxTargets] = {};
  GLuint Textures[MaxTextures] = {};
  // When not 0, bound in place of a target's own texture on the units a
  // pass leaves unused: WebGL2 refuses a draw when any unit a sampler is set
  // to holds a texture of the bound framebuffer, read or not; desktop GL
  // only minds textures read. The other units keep what earlier passes bound
  // there, which some programs read.
  GLuint UnusedUnitTexture = 0;
  GLuint UnitTextures[MaxPassInputs] = {};  // what the executor bound to each unit
  // What each unit holds as a frame begins (a texture index, or one of the
  // UnitHolds values): as the precalc frame leaves them, since some programs
  // read units their pass does not bind.
  int32_t FrameStartUnits[MaxPassInputs] = {UnitHoldsNothing, UnitHoldsNothing, UnitHoldsNothing, UnitHoldsNothing,
                                            UnitHoldsNothing, UnitHoldsNothing, UnitHoldsNothing, UnitHoldsNothing};

  // Set to time every pass drawn (see pass_profiler.h); null costs nothing.
  struct PassProfiler* profiler = nullptr;
  // Called with afterPassData after each pass drawn; true abandons the frame, leaving the passes after it undrawn. A
  // host that must stay responsive while one frame takes long answers its
  // window here. Null costs nothing.
  bool (*afterPass)(void* data) = nullptr;
  void* afterPassData = nullptr;
  bool abandoned = false;  // the hook stopped the last frame drawn
  // Counts the precalc frames drawn: the render-once images of every size
  // drawn before the last one are stale (see engine/resolution.h).
  int precalcFrames = 0;

  // Entry for entry with the production's listStorage: what loading planned
  // (see pass_plan.h). All drawn as listed until then.
  PlannedEntry plan[MaxListStorage] = {};
  // 1x1, all zero: read where the plan says so, and in place of a texture
  // too small to hold a pixel (see pass_executor.h).
  GLuint ZeroTexture = 0;
  // Linear filtering, clamped to the edge: bound for an input of
  // EdgeClampedInputs while its pass draws, when its bound allows. 0: the
  // inputs read as their targets set them.
  GLuint EdgeSampler = 0;

  const Timeline* timeline = &BuiltInProduction().timeline;
  TrackState tracks = {};
  float FrustumMatrix[16] = {};
  // Scene by scene, what it begins with (see CarriedValue); empty until
  // worked out, when frames begin from whatever the programs hold.
  std::vector<SceneInheritance> sceneStarts;
  std::vector<CarriedValue> carried;
  std::vector<float> carriedFloats;

  // The texts each program was compiled from (RecipeSources), for the
  // variants made of it; empty for a program built otherwise, which gets
  // none.
  std::vector<std::string> ProgramSources[MaxPrograms];
  // The variants, and for each scene and program the index of the variant
  // its normal frames draw with (scene x the production's program count + program), -1 for
  // the general program: made with the scene starts; empty until then.
  std::vector<ProgramVariant> variants;
  std::vector<int32_t> sceneVariants;
};
