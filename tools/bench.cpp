// beatmarch_bench: what start-up and frames cost, in one process with a
// headless context, printed as Markdown for docs/benchmark.md (tools/bench
// runs it cold and warm and at two sizes).
//
//   beatmarch_bench startup --size 1280x720
//       each program's compile, the render targets and the pass plan, each
//       precalc generator (GPU time), the first frame, and the total time to
//       the first frame
//   beatmarch_bench frames --size 320x180 --runs 3
//       one beat in the middle of every scene: milliseconds per frame (wall
//       clock with glFinish, median of the runs after one warm-up frame),
//       the scene passes' and the post chain's shares of the GPU time, the
//       host's CPU time per frame (the calling thread, driver included), and
//       the peak resident memory
//   beatmarch_bench passes --size 1280x720 --runs 3
//       the timing study: what full-screen passes cost on this driver (one
//       writing a constant, an RGBA32F copy, bilinear taps with GL_CLAMP and
//       clamped to the edge), then where the frame of one scene of each
//       world goes, pass by pass (GPU time), with what a pass of its taps
//       would cost at those floors
//   beatmarch_bench tracer --size 1280x720 --runs 3
//       the tracer study, world by world over the middle beat of each of
//       its scenes: field evaluations per pixel (a copy of each G-buffer
//       program that counts them: the march's, its longest in each group
//       of 8 pixels, 4 x 2, which a software rasterizer runs together, the
//       shading's, the rays that miss and those the budget ends), then the
//       G-buffer pass's GPU time with the material at every step, with the
//       material after the march, and as the demo draws it (each world's
//       own form and the scenes' variants), median of the runs taken in turn
//
// Wall-clock figures include the driver's first-use work; GPU figures come
// from the same timer queries as --profile. The timed frames draw with the
// scenes' variants: loading's background compiles are waited for first.
#include <sys/resource.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "data/production.h"
#include "data/render_graph.h"
#include "engine/engine.h"
#include "engine/loading.h"
#include "engine/loading_screen.h"
#include "engine/program_assembly.h"
#include "engine/program_variants.h"
#include "graph/pass_executor.h"
#include "graph/pass_plan.h"
#include "graph/pass_profiler.h"
#include "graph/render_targets.h"
#include "modes/option_values.h"
#include "studio/studio_data.h"
#include "platform/cpu_clock.h"
#include "platform/headless.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

double PeakResidentMb() {
  rusage usage = {};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) / 1024.0;
}

// The programs that draw the worlds: G-buffer, reflections, reflection
// composite and copy. Every other pass after the precalc ones is post-processing.
bool IsScenePass(int pass) {
  constexpr int ScenePrograms[] = {2, 3, 5, 6, 14, 15, 16, 18, 19, 20};
  return std::find(std::begin(ScenePrograms), std::end(ScenePrograms), BuiltInProduction().passes[size_t(pass)].program) != std::end(ScenePrograms);
}

float MiddleBeat(const Timeline& timeline, int scene) {
  return std::floor((SceneStart(timeline, scene) + SceneEnd(timeline, scene)) / 2);
}

int Startup(int width, int height) {
  const Clock::time_point processStart = Clock::now();
  static Engine engine;
  engine.render.ScreenWidth = width;
  engine.render.ScreenHeight = height;
  engine.render.ScreenFramebuffer = CreateScreenFramebuffer(width, height);
  CompileLoader(engine);
  // llvmpipe gives the first timer query of a context that has drawn nothing
  // a start of 0, and so the time since boot: the loading bar draws first,
  // as in the player.
  DrawLoader(engine, 0.0f);
  glFinish();
  const double contextMs = MsSince(processStart);
  static PassProfiler profiler;
  InitProfiler(profiler, ProductionTimeline.sceneCount);
  engine.render.profiler = &profiler;

  std::printf("OpenGL: %s, %s\n\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
              reinterpret_cast<const char*>(glGetString(GL_VERSION)));
  std::printf("| step | ms |\n|---|---:|\n");
  std::printf("| context and loading-bar program | %.1f |\n", contextMs);
  // The loading's own steps, one program at a time so that each compile
  // has a time of its own.
  Loading loading = StartLoading(false);
  LoadStep step;
  double compileMs = 0, precalcMs = 0;
  for (;;) {
    const Clock::time_point start = Clock::now();
    if (!RunLoadStep(engine, loading, step)) break;
    glFinish();
    const double ms = MsSince(start);
    switch (step.kind) {
      case LoadStepKind::Program:
        compileMs += ms;
        std::printf("| compile %s | %.1f |\n", ProgramName(BuiltInProduction(), step.program).c_str(), ms);
        if (step.program == ProgramCount - 1) std::printf("| **all 22 compiles** | **%.1f** |\n", compileMs);
        break;
      case LoadStepKind::RenderTargets: std::printf("| render targets and the pass plan | %.1f |\n", ms); break;
      case LoadStepKind::Precalc: precalcMs = ms; break;
    }
  }
  if (!step.problem.empty()) {
    std::fprintf(stderr, "beatmarch_bench: %s\n", step.problem.c_str());
    return 1;
  }
  FinishProfile(profiler);
  const FrameGroupStats& precalc = profiler.groups[PrecalcGroup];
  std::printf("| precalc frame (wall clock) | %.1f |\n", precalcMs);
  // The lens dirt is two passes of program 0: the spot lists per grid cell
  // (into their own small target), then the image.
  double lensDirtMs = 0, spotListsMs = 0;
  for (int pass = 0; pass < PassCount; ++pass) {
    if (BuiltInProduction().passes[size_t(pass)].program != 0) continue;
    lensDirtMs += precalc.passes[pass].MeanMs();
    if (BuiltInProduction().passes[size_t(pass)].target != 1) spotListsMs += precalc.passes[pass].MeanMs();
  }
  std::printf("| of which lens-dirt generator (GPU) | %.1f |\n", lensDirtMs);
  std::printf("| of which its spot lists (GPU) | %.1f |\n", spotListsMs);
  std::printf("| of which noise-texture generator (GPU) | %.1f |\n", precalc.passes[1].MeanMs());

  const Clock::time_point start = Clock::now();
  RenderFrame(engine.render, 0.0f, 0.0f, false);
  glFinish();
  std::printf("| first frame, beat 0 | %.1f |\n", MsSince(start));
  std::printf("| **time to the first frame** | **%.1f** |\n", MsSince(processStart));
  // The scenes' variants compile in the background after a scene's first
  // frame; here all of them, at once.
  FinishVariants(engine.render);
  std::printf("| then all %d scene variants compiled (since the process began) | %.1f |\n",
              int(engine.render.variants.size()), MsSince(processStart));
  std::printf("\npeak resident memory: %.0f MB\n", PeakResidentMb());
  return 0;
}

int Frames(int width, int height, int runs) {
  static Engine engine;
  if (const std::string problem = LoadOffScreen(engine, width, height); !problem.empty()) {
    std::fprintf(stderr, "beatmarch_bench: %s\n", problem.c_str());
    return 1;
  }
  FinishVariants(engine.render);
  glFinish();

  static PassProfiler profiler;
  InitProfiler(profiler, ProductionTimeline.sceneCount);
  const Timeline& timeline = ProductionTimeline;
  std::printf(
      "| scene | world | beat | ms per frame | scene passes | post chain | host CPU ms | host CPU share |\n");
  std::printf("|---:|:---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  std::vector<double> all, sceneShares, postShares, hostShares;
  for (int scene = 0; scene < timeline.sceneCount; ++scene) {
    const float beat = MiddleBeat(timeline, scene);
    const float seconds = beat / BeatsPerSecond;
    RenderFrame(engine.render, seconds, beat, false);  // warm-up: the driver's first use of each program
    glFinish();
    engine.render.profiler = &profiler;
    std::vector<double> wall;
    for (int run = 0; run < runs; ++run) {
      const Clock::time_point start = Clock::now();
      RenderFrame(engine.render, seconds, beat, false);
      glFinish();
      wall.push_back(MsSince(start));
    }
    FinishProfile(profiler);
    engine.render.profiler = nullptr;

    const FrameGroupStats& group = profiler.groups[1 + scene];
    double sceneMs = 0, postMs = 0;
    for (int pass = 0; pass < PassCount; ++pass) (IsScenePass(pass) ? sceneMs : postMs) += group.passes[pass].MeanMs();
    const double gpuMs = sceneMs + postMs;
    const double frameMs = Median(wall);
    const double hostMs = group.hostCpu.MeanMs();
    all.push_back(frameMs);
    sceneShares.push_back(100 * sceneMs / gpuMs);
    postShares.push_back(100 * postMs / gpuMs);
    hostShares.push_back(100 * hostMs / frameMs);
    std::printf("| %d | %s | %g | %.1f | %.1f %% | %.1f %% | %.2f | %.2f %% |\n", scene,
                SceneListName(BuiltInProduction(), timeline, scene).c_str(),
                double(beat), frameMs, sceneShares.back(), postShares.back(), hostMs, hostShares.back());
    std::fflush(stdout);
  }
  std::printf("| **median** | | | **%.1f** | **%.1f %%** | **%.1f %%** | | **%.2f %%** |\n", Median(all),
              Median(sceneShares), Median(postShares), Median(hostShares));
  std::printf("\npeak resident memory: %.0f MB\n", PeakResidentMb());
  return 0;
}

// ---- The timing study ----

// A fragment program drawn over a whole RGBA32F target of the screen's size,
// reading `image` on unit 0.
struct FloorPass {
  const char* what;
  const char* body;  // main's body; writes o
  int taps;          // bilinear taps
  bool edgeClamped;  // the image clamps to the edge, not GL_CLAMP
};

const FloorPass FloorPasses[] = {
    {"writes a constant", "o = vec4(0.5);", 0, false},
    {"copies one texel (texelFetch)", "o = texelFetch(image, ivec2(gl_FragCoord.xy), 0);", 0, false},
    {"1 bilinear tap, GL_CLAMP", "o = texture(image, (gl_FragCoord.xy + 0.3) / uResolution);", 1, false},
    {"8 bilinear taps, GL_CLAMP",
     "o = vec4(0.0); for (int i = 0; i < 8; ++i) o += texture(image, (gl_FragCoord.xy + vec2(0.3 + float(i), 0.6)) / "
     "uResolution);",
     8, false},
    {"8 bilinear taps, clamped to the edge",
     "o = vec4(0.0); for (int i = 0; i < 8; ++i) o += texture(image, (gl_FragCoord.xy + vec2(0.3 + float(i), 0.6)) / "
     "uResolution);",
     8, true},
};

GLuint FloatTarget(int width, int height, GLenum wrap) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  std::vector<float> texels(size_t(width) * size_t(height) * 4);
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = float(i % 97) * 0.01f;
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, height, 0, GL_RGBA, GL_FLOAT, texels.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  return texture;
}

// Milliseconds of one pass, median of `runs` after a warm-up.
double TimeFloorPass(const FloorPass& floor, int width, int height, int runs) {
  const std::string source = std::string("#version 410\nuniform vec2 uResolution;\nuniform sampler2D image;\n") +
                             "out vec4 o;\nvoid main() { " + floor.body + " }\n";
  const char* sources[] = {source.c_str()};
  const GLuint program = CompileFragmentProgram(1, sources, floor.what);
  const GLuint image = FloatTarget(width, height, floor.edgeClamped ? GL_CLAMP_TO_EDGE : GL_CLAMP);
  const GLuint output = FloatTarget(width, height, GL_CLAMP);
  GLuint framebuffer = 0;
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, output, 0);
  glViewport(0, 0, width, height);
  glUseProgram(program);
  glUniform2f(glGetUniformLocation(program, "uResolution"), float(width), float(height));
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, image);
  std::vector<double> ms;
  for (int run = 0; run <= runs; ++run) {
    const Clock::time_point start = Clock::now();
    DrawFullScreen();
    glFinish();
    if (run > 0) ms.push_back(MsSince(start));
  }
  glDeleteFramebuffers(1, &framebuffer);
  glDeleteTextures(1, &image);
  glDeleteTextures(1, &output);
  glDeleteProgram(program);
  return Median(ms);
}

int PassStudy(int width, int height, int runs) {
  std::printf("### What a full-screen pass costs\n\n| pass | ms |\n|---|---:|\n");
  double floors[std::size(FloorPasses)] = {};
  for (size_t i = 0; i < std::size(FloorPasses); ++i) {
    floors[i] = TimeFloorPass(FloorPasses[i], width, height, runs);
    std::printf("| %s | %.1f |\n", FloorPasses[i].what, floors[i]);
  }
  const double tapClamp = (floors[3] - floors[2]) / 7, tapEdge = (floors[4] - floors[2] + tapClamp) / 8;
  std::printf("| *each further tap, GL_CLAMP* | *%.2f* |\n| *each tap, clamped to the edge* | *%.2f* |\n", tapClamp,
              tapEdge);

  static Engine engine;
  if (const std::string problem = LoadOffScreen(engine, width, height); !problem.empty()) {
    std::fprintf(stderr, "beatmarch_bench: %s\n", problem.c_str());
    return 1;
  }
  FinishVariants(engine.render);
  static PassProfiler profiler;
  const Timeline& timeline = ProductionTimeline;
  InitProfiler(profiler, timeline.sceneCount);
  for (const char* world : {"A", "B", "C"}) {
    int scene = 0;
    while (scene < timeline.sceneCount && SceneListName(BuiltInProduction(), timeline, scene) != world) ++scene;
    if (scene == timeline.sceneCount) continue;
    const float beat = MiddleBeat(timeline, scene);
    RenderFrame(engine.render, beat / BeatsPerSecond, beat, false);
    glFinish();
    engine.render.profiler = &profiler;
    for (int run = 0; run < runs; ++run) RenderFrame(engine.render, beat / BeatsPerSecond, beat, false);
    FinishProfile(profiler);
    engine.render.profiler = nullptr;
    const FrameGroupStats& group = profiler.groups[1 + scene];
    double total = 0;
    for (int pass = 0; pass < PassCount; ++pass) total += group.passes[pass].MeanMs();
    std::printf("\n### World %s: scene %d at beat %g, %.0f ms of GPU time\n\n", world, scene, double(beat), total);
    std::printf("| pass | ms | share |\n|---|---:|---:|\n");
    const ListEntries entries = EntriesOf(BuiltInProduction(), timeline.scenePassLists[scene]);
    for (int32_t e = entries.first; e < entries.end; ++e) {
      const int pass = PassOfEntry(BuiltInProduction(), e);
      const double ms = group.passes[pass].MeanMs();
      if (ms < 0.05) continue;
      std::printf("| %d %s | %.1f | %.1f %% |\n", pass, BuiltInProduction().passes[size_t(pass)].name.c_str(), ms, 100 * ms / total);
    }
  }
  return 0;
}

// ---- The tracer study ----

// A world's G-buffer pass: the list it is drawn in, the pass and its entry.
struct WorldTracer {
  std::string world;
  int32_t list;
  int pass;
  int32_t entry;
  std::vector<int> scenes;
};

std::vector<WorldTracer> WorldTracers(const Production& production, const Timeline& timeline) {
  std::vector<WorldTracer> worlds;
  for (const ProductionList& list : production.lists) {
    const ReflectionChain chain = FindReflectionChain(production, list.start);
    if (chain.gbuffer < 0) continue;
    WorldTracer world{list.name, list.start, PassOfEntry(production, chain.gbuffer), chain.gbuffer, {}};
    for (int scene = 0; scene < timeline.sceneCount; ++scene)
      if (timeline.scenePassLists[scene] == list.start) world.scenes.push_back(scene);
    if (!world.scenes.empty()) worlds.push_back(world);
  }
  return worlds;
}

// Around the world's field (named fField, two arguments, the world contract)
// a counter of its evaluations: the world's own text defines it under
// another name, and the field the tracer calls counts, then asks it.
const char CountBeforeWorld[] = "#define fField fFieldOfTheWorld\nfloat fFieldOfTheWorld(vec3 p);\n";
const char CountAfterWorld[] = R"(
#undef fField
int gFieldEvaluations = 0;
float fField(vec3 p, out vec4 m)
{
    ++gFieldEvaluations;
    return fFieldOfTheWorld(p, m);
}
float fFieldOfTheWorld(vec3 p) { return fField(p); }
)";
// In place of the G-buffer's main: the camera ray traced once to count the
// march, then traced and shaded as the G-buffer does. Per pixel: the
// march's evaluations, the shading's, 1 for a miss, 1 where the budget
// ended the march.
const char CountingMain[] = R"(
layout(location = 1) out vec4 outColor1;
layout(location = 2) out vec4 outColor2;
void main()
{
    Ray ray = ScreenRay();
    Hit hit = Trace(ray, 0.0, FAR, STEPS);
    int march = gFieldEvaluations;
    TraceAndShade(ray, 0.0);
    int shading = gFieldEvaluations - 2 * march;
    bool missed = hit.totalDistance == FAR && hit.point == vec3(0.0);
#ifdef MATERIAL_AFTER_MARCH
    int steps = missed ? march : march - 1;
#else
    int steps = march;
#endif
    outColor0 = vec4(float(march), float(shading), missed ? 1.0 : 0.0, steps >= STEPS ? 1.0 : 0.0);
    outColor1 = vec4(0.0);
    outColor2 = vec4(0.0);
}
)";

int32_t AddFragment(Production& production, const char* text) {
  production.strings.push_back(text);
  production.fragmentFiles.push_back("bench/counting.glsl");
  RefreshViews(production);
  return int32_t(production.strings.size() - 1);
}

// The demo with each world's G-buffer program counting, its fragments
// [..., world, tracer, main] become [..., before, world, after, tracer,
// counting main].
Production CountingProduction(const Production& counted) {
  Production production = counted;
  const int32_t before = AddFragment(production, CountBeforeWorld);
  const int32_t after = AddFragment(production, CountAfterWorld);
  const int32_t main = AddFragment(production, CountingMain);
  for (const WorldTracer& world : WorldTracers(production, production.timeline)) {
    std::vector<int32_t>& fragments = production.programs[size_t(production.passes[size_t(world.pass)].program)].fragments;
    if (fragments.size() < 3) continue;
    fragments.back() = main;
    fragments.insert(fragments.end() - 2, after);
    fragments.insert(fragments.end() - 4, before);
  }
  return production;
}

// Frames that stop after the G-buffer pass: the passes drawn before it,
// and the one.
struct StopAfter {
  int passes = 0;
  int drawn = 0;
};
bool StopAfterPasses(void* data) {
  StopAfter& stop = *static_cast<StopAfter*>(data);
  return ++stop.drawn >= stop.passes;
}

int PassesDrawnUpTo(const RenderState& state, const WorldTracer& world) {
  const Production& production = *state.production;
  const ListEntries entries = EntriesOf(production, world.list);
  int drawn = 0;
  for (int32_t e = entries.first; e <= world.entry; ++e) {
    if (!state.plan[e].leftOut &&
        DrawsPassEveryFrame(production, PassOfEntry(production, e), state.ScreenWidth, state.ScreenHeight))
      ++drawn;
  }
  return drawn;
}

// The frame at `scene`'s middle beat up to the world's G-buffer pass.
void DrawUpToTheTracer(Engine& engine, const WorldTracer& world, int scene) {
  RenderState& state = engine.render;
  StopAfter stop{PassesDrawnUpTo(state, world), 0};
  state.afterPass = StopAfterPasses;
  state.afterPassData = &stop;
  const float beat = MiddleBeat(*state.timeline, scene);
  RenderFrame(state, beat / state.production->beatsPerSecond, beat, false);
  state.afterPass = nullptr;
  state.afterPassData = nullptr;
}

struct Evaluations {
  double march = 0, shading = 0, group = 0, misses = 0, capped = 0;
};

// The counts the counting G-buffer wrote at `scene`'s middle beat.
Evaluations CountEvaluations(Engine& engine, const WorldTracer& world, int scene) {
  DrawUpToTheTracer(engine, world, scene);
  const RenderState& state = engine.render;
  const int target = state.production->passes[size_t(world.pass)].target;
  const TargetExtent size = TargetSize(*state.production, target, state.ScreenWidth, state.ScreenHeight);
  std::vector<float> counts(size_t(size.width) * size_t(size.height) * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, state.Framebuffers[target]);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glReadPixels(0, 0, size.width, size.height, GL_RGBA, GL_FLOAT, counts.data());
  const auto at = [&](int x, int y) { return &counts[(size_t(y) * size_t(size.width) + size_t(x)) * 4]; };
  Evaluations sum;
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      sum.march += at(x, y)[0];
      sum.shading += at(x, y)[1];
      sum.misses += at(x, y)[2];
      sum.capped += at(x, y)[3];
    }
  }
  const double pixels = double(size.width) * size.height;
  // Groups of 4 x 2 pixels each march as long as their longest.
  double groups = 0, groupSum = 0;
  for (int y = 0; y < size.height; y += 2) {
    for (int x = 0; x < size.width; x += 4) {
      float most = 0;
      for (int dy = 0; dy < 2 && y + dy < size.height; ++dy)
        for (int dx = 0; dx < 4 && x + dx < size.width; ++dx) most = std::max(most, at(x + dx, y + dy)[0]);
      groupSum += most;
      groups += 1;
    }
  }
  return {sum.march / pixels, sum.shading / pixels, groupSum / groups, sum.misses / pixels, sum.capped / pixels};
}

// The counts over the middle beats of the world's scenes.
Evaluations MeanEvaluations(Engine& engine, const WorldTracer& world) {
  Evaluations mean;
  const double n = double(world.scenes.size());
  for (int scene : world.scenes) {
    const Evaluations counted = CountEvaluations(engine, world, scene);
    mean.march += counted.march / n;
    mean.shading += counted.shading / n;
    mean.group += counted.group / n;
    mean.misses += counted.misses / n;
    mean.capped += counted.capped / n;
  }
  return mean;
}

// The G-buffer pass's GPU time in one frame at `scene`'s middle beat.
double TracerMs(Engine& engine, PassProfiler& profiler, const WorldTracer& world, int scene) {
  engine.render.profiler = &profiler;
  DrawUpToTheTracer(engine, world, scene);
  engine.render.profiler = nullptr;
  FinishProfile(profiler);
  return profiler.lastPassMs[world.pass];
}

int TracerStudy(int width, int height, int runs) {
  static const Production everyStep = WithMaterialAfterMarch(BuiltInProduction(), false);
  static const Production afterMarch = WithMaterialAfterMarch(BuiltInProduction(), true);
  // The evaluations of the first form and of the demo's.
  static const Production counting[] = {CountingProduction(everyStep), CountingProduction(BuiltInProduction())};
  struct Form {
    const char* what;
    const Production* production;
    bool variants;
  };
  const Form forms[] = {
      {"material at every step", &everyStep, false},
      {"material after the march", &afterMarch, false},
      {"as drawn (each world's form, the scenes' variants)", &BuiltInProduction(), true},
  };
  constexpr int FormCount = int(std::size(forms));
  static Engine engines[FormCount + 2];
  static PassProfiler profilers[FormCount];
  for (int e = 0; e < FormCount + 2; ++e) {
    Engine& engine = engines[e];
    const Production& production = e < FormCount ? *forms[e].production : counting[e - FormCount];
    engine.render.production = &production;
    engine.render.timeline = &production.timeline;
    if (const std::string problem = LoadOffScreen(engine, width, height); !problem.empty()) {
      std::fprintf(stderr, "beatmarch_bench: %s\n", problem.c_str());
      return 1;
    }
    FinishVariants(engine.render);
    if (e >= FormCount || !forms[e].variants) engine.render.sceneVariants.assign(engine.render.sceneVariants.size(), -1);
    if (e < FormCount) InitProfiler(profilers[e], production.timeline.sceneCount);
  }
  const std::vector<WorldTracer> worlds = WorldTracers(BuiltInProduction(), BuiltInProduction().timeline);

  std::printf("### Field evaluations per pixel at %dx%d\n\n", width, height);
  std::printf("The middle beat of each scene, the world's scenes averaged. A group of 8 pixels (4 x 2) marches\n"
              "as long as its longest ray: what the software rasterizer pays.\n\n");
  std::printf("| world | form | march | march, per 8-pixel group | shading | per pixel | rays that miss | rays at the budget |\n");
  std::printf("|:---:|---|---:|---:|---:|---:|---:|---:|\n");
  for (const WorldTracer& world : worlds) {
    for (int c = 0; c < 2; ++c) {
      const Evaluations mean = MeanEvaluations(engines[FormCount + c], world);
      std::printf("| %s | %s | %.1f | %.1f | %.1f | %.1f | %.0f %% | %.2f %% |\n", world.world.c_str(),
                  forms[c == 0 ? 0 : 2].what, mean.march, mean.group, mean.shading, mean.march + mean.shading,
                  100 * mean.misses, 100 * mean.capped);
      std::fflush(stdout);
    }
  }

  // A frame of each form and scene first (the driver's first use), then the
  // runs, the forms taken in turn at every beat.
  std::vector<std::vector<std::vector<double>>> ms(FormCount);
  for (int f = 0; f < FormCount; ++f) {
    ms[size_t(f)].resize(size_t(BuiltInProduction().timeline.sceneCount));
    for (const WorldTracer& world : worlds)
      for (int scene : world.scenes) DrawUpToTheTracer(engines[f], world, scene);
  }
  for (int run = 0; run < runs; ++run) {
    for (const WorldTracer& world : worlds) {
      for (int scene : world.scenes) {
        for (int f = 0; f < FormCount; ++f)
          ms[size_t(f)][size_t(scene)].push_back(TracerMs(engines[f], profilers[f], world, scene));
      }
    }
  }
  std::printf("\n### The G-buffer pass at %dx%d\n\n", width, height);
  std::printf("GPU ms summed over the world's scenes, each the median of %d runs; the ratio to the first column.\n\n",
              runs);
  std::printf("| world |");
  for (const Form& form : forms) std::printf(" %s |", form.what);
  std::printf("\n|:---:|");
  for (int f = 0; f < FormCount; ++f) std::printf("---:|");
  std::printf("\n");
  for (const WorldTracer& world : worlds) {
    double sums[FormCount] = {};
    for (int f = 0; f < FormCount; ++f)
      for (int scene : world.scenes) sums[f] += Median(ms[size_t(f)][size_t(scene)]);
    std::printf("| %s |", world.world.c_str());
    for (int f = 0; f < FormCount; ++f) std::printf(" %.1f (%.3f) |", sums[f], sums[f] / sums[0]);
    std::printf("\n");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"beatmarch_bench: start-up and frame costs as Markdown tables"};
  std::string size = "1280x720";
  int runs = 3;
  auto* startup = app.add_subcommand("startup", "each compile, the render targets, the precalc generators, the first frame");
  auto* frames = app.add_subcommand("frames", "one beat of every scene, median of --runs frames");
  auto* passes = app.add_subcommand("passes", "the timing study: full-screen pass floors, each world's passes");
  auto* tracer = app.add_subcommand("tracer", "the tracer study: field evaluations per pixel, the G-buffer's forms");
  for (auto* command : {startup, frames, passes, tracer}) command->add_option("--size", size, "screen size WxH");
  for (auto* command : {frames, passes, tracer})
    command->add_option("--runs", runs, "measured frames per scene (after one warm-up)")->check(CLI::Range(1, 100));
  app.require_subcommand(1);
  CLI11_PARSE(app, argc, argv);

  int width = 0, height = 0;
  if (!ParseSize(size, width, height)) {
    std::fprintf(stderr, "beatmarch_bench: --size \"%s\" is not WxH\n", size.c_str());
    return 2;
  }
  std::string error;
  if (!CreateHeadlessContext(error)) {
    std::fprintf(stderr, "beatmarch_bench: %s\n", error.c_str());
    return 1;
  }
  if (const std::string problem = RenderSizeProblem(BuiltInProduction(), width, height); !problem.empty()) {
    std::fprintf(stderr, "beatmarch_bench: %s\n", problem.c_str());
    return 1;
  }
  if (passes->parsed()) return PassStudy(width, height, runs);
  if (tracer->parsed()) return TracerStudy(width, height, runs);
  return startup->parsed() ? Startup(width, height) : Frames(width, height, runs);
}
