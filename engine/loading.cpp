/*
 * Loading runs as steps that share one Loading record. Program steps come first: each goes through
 * FinishNextProgram, which keeps up to four compiles going when the driver compiles in the
 * background (one otherwise) and returns the first to complete. Then come the render targets with
 * pass planning, and then the precalc frame. RunLoadStep picks the next step from Loading's
 * counters and flags, so it is called again until it returns false. A Loader adds the fade before
 * the steps and advances the bar after each step; LoadOffScreen drives that loop to the end.
 */
#include "engine/loading.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "engine/loading_screen.h"
#include "engine/pass_planning.h"
#include "engine/program_assembly.h"
#include "engine/scene_starts.h"
#include "graph/pass_executor.h"
#include "graph/render_targets.h"
#include "platform/window.h"

namespace {

// `finished` is indexed by program number, so it needs room for every program a production may
// have.
static_assert(MaxPrograms <= int(sizeof Loading::finished), "Loading keeps a flag per program");

// Programs compiling at once when the driver compiles in the background.
constexpr int ProgramsInFlight = 4;

// Keeps a few programs compiling ahead and returns the first that
// completes. Without background compiles a program is complete once
// created: the programs then compile one after another, in order.
int FinishNextProgram(Engine& engine, Loading& loading) {
  GLuint* programs = engine.render.Programs;
  const Production& production = *engine.render.production;
  const int programCount = ProgramCountOf(production);
  for (;;) {
    const int inFlight = loading.programsStarted - loading.programsFinished;
    // Starts another program while any are left, provided none is compiling, or fewer than four
    // are in background mode; without background compiles inFlight must be 0, so a call starts one
    // program and finishes it on the next pass of the loop.
    if (loading.programsStarted < programCount && (inFlight == 0 || (loading.parallel && inFlight < ProgramsInFlight))) {
      // Kept: the scenes' variants are made from the same texts.
      std::vector<std::string>& sources = engine.render.ProgramSources[loading.programsStarted];
      sources = RecipeSources(production, loading.programsStarted, production.stringPointers.data());
      programs[loading.programsStarted] = StartRecipeSources(production, loading.programsStarted, sources);
      ++loading.programsStarted;
      continue;
    }
    for (int k = 0; k < loading.programsStarted; ++k) {
      // Without background compiles every started program counts as complete, so the lowest
      // unfinished index is returned.
      if (loading.finished[k] || (loading.parallel && !ProgramCompleted(programs[k]))) continue;
      loading.finished[k] = true;
      ++loading.programsFinished;
      // The demo goes on with a program that failed (its passes draw nothing
      // useful); a production of files stops at the first error, traced to
      // its file and line, before anything renders.
      if (production.folder.empty()) {
        FinishProgram(programs[k], ProgramName(production, k).c_str());
      } else if (!ProgramLinked(programs[k]) && loading.problem.empty()) {
        // Only the first failing program's error is kept.
        loading.problem = FirstTracedError(production, k, ProgramLog(programs[k]), production.folder + "/") +
                          " (in " + ProgramName(production, k) + ")";
      }
      return k;
    }
    // Nothing has completed yet: poll again a millisecond later.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace

Loading StartLoading(bool parallel) {
  Loading loading;
  // Background compiles only when asked for and the driver takes them up.
  loading.parallel = parallel && StartParallelCompiles();
  return loading;
}

// One step per program, plus the render targets and the precalc frame.
int LoadStepCount(const Production& production) { return ProgramCountOf(production) + 2; }

bool RunLoadStep(Engine& engine, Loading& loading, LoadStep& step) {
  step = LoadStep();
  if (loading.programsFinished < ProgramCountOf(*engine.render.production)) {
    step.kind = LoadStepKind::Program;
    step.program = FinishNextProgram(engine, loading);
    step.problem = loading.problem;
    engine.productionRefused = !step.problem.empty();
    return step.problem.empty();
  }
  if (!loading.targetsMade) {
    step.kind = LoadStepKind::RenderTargets;
    // A driver limit refuses the production; a failure of CreateRenderTargets fails the step
    // without marking it refused.
    step.problem = DriverLimitProblem(*engine.render.production);
    engine.productionRefused = !step.problem.empty();
    if (step.problem.empty()) step.problem = CreateRenderTargets(engine.render);
    loading.targetsMade = step.problem.empty();
    // Planning draws the compiled programs into probes, so it runs only once the programs and
    // targets exist.
    if (loading.targetsMade) PlanPassLists(engine.render, engine.render.production->stringPointers.data());
    return loading.targetsMade;
  }
  if (!loading.precalcDrawn) {
    step.kind = LoadStepKind::Precalc;
    RenderFrame(engine.render, 0.0f, 0.0f, true);
    WorkOutSceneStarts(engine.render);
    loading.precalcDrawn = true;
    return true;
  }
  return false;
}

Loader StartLoader(Engine& engine, bool fade) {
  CompileLoader(engine);
  Loader loader;
  loader.fading = fade;
  loader.fadeStart = TickMilliseconds();
  loader.loading = StartLoading(true);
  // With no fade, the bar is shown at once at full brightness.
  if (!fade) AdvanceLoadingBar(engine);
  return loader;
}

bool LoadOneFrame(Engine& engine, Loader& loader) {
  if (loader.fading) {
    // At 0.004 per millisecond, alpha reaches 1 after 250 ms.
    const float alpha = float(TickMilliseconds() - loader.fadeStart) * FadeRate;
    if (alpha < 1.0f) {
      DrawLoader(engine, alpha);
    } else {
      loader.fading = false;
      // The frame that ends the fade draws the bar but runs no step.
      AdvanceLoadingBar(engine);
    }
    return true;
  }
  LoadStep step;
  if (RunLoadStep(engine, loader.loading, step)) {
    AdvanceLoadingBar(engine);
    return true;
  }
  // False means either done (problem empty) or failed.
  loader.problem = step.problem;
  return false;
}

std::string LoadOffScreen(Engine& engine, int width, int height) {
  engine.render.ScreenWidth = width;
  engine.render.ScreenHeight = height;
  engine.render.ScreenFramebuffer = CreateScreenFramebuffer(width, height);
  Loader loader = StartLoader(engine, false);
  // Each call runs one step; the loop ends when loading is done or has failed.
  while (LoadOneFrame(engine, loader)) {
  }
  return loader.problem;
}
