#include "engine/production_change.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "data/production.h"
#include "engine/engine.h"
#include "engine/pass_planning.h"
#include "engine/program_assembly.h"
#include "engine/resolution.h"
#include "engine/scene_starts.h"
#include "graph/pass_executor.h"
#include "graph/render_targets.h"

namespace {

// Compiles every program of `production`, all started before the first is
// waited for; on a failure none is kept.
std::string CompileAll(const Production& production, std::vector<GLuint>& programs) {
  for (int k = 0; k < ProgramCountOf(production); ++k) {
    programs.push_back(StartRecipe(production, k, production.stringPointers.data()));
  }
  for (int k = 0; k < ProgramCountOf(production); ++k) {
    if (ProgramLinked(programs[size_t(k)])) continue;
    const std::string folder = production.folder.empty() ? "" : production.folder + "/";
    const std::string problem = FirstTracedError(production, k, ProgramLog(programs[size_t(k)]), folder) + " (in " +
                                ProgramName(production, k) + ")";
    for (const GLuint program : programs) glDeleteProgram(program);
    programs.clear();
    return problem;
  }
  return "";
}

// Frees the targets of every level made (the textures a level shares with
// level 0 go once), and the screens of the smaller levels; level 0's screen
// stays, and becomes the render state's again.
void DropTargets(Engine& engine) {
  std::vector<GLuint> framebuffers, textures;
  for (RenderLevel& level : engine.levels) {
    if (!level.made) continue;
    for (int t = 1; t < MaxTargets; ++t) {
      if (level.framebuffers[t] != 0) framebuffers.push_back(level.framebuffers[t]);
    }
    for (const GLuint texture : level.textures) {
      if (texture != 0) textures.push_back(texture);
    }
    if (&level != &engine.levels[0] && level.screen != 0) framebuffers.push_back(level.screen);
  }
  for (const GLuint framebuffer : framebuffers) glDeleteFramebuffers(1, &framebuffer);
  for (const GLuint texture : textures) glDeleteTextures(1, &texture);
  RenderLevel& full = engine.levels[0];
  RenderState& render = engine.render;
  render.ScreenWidth = full.width;
  render.ScreenHeight = full.height;
  render.ScreenFramebuffer = full.screen;
  for (RenderLevel& level : engine.levels) level = RenderLevel();
  std::fill(std::begin(render.Framebuffers), std::end(render.Framebuffers), 0u);
  std::fill(std::begin(render.Textures), std::end(render.Textures), 0u);
  engine.level = 0;
}

}  // namespace

std::string ChangeProduction(Engine& engine, const Production& production, const Timeline& timeline) {
  RenderState& render = engine.render;
  if (std::string problem = DriverLimitProblem(production); !problem.empty()) return problem;
  if (std::string problem = RenderSizeProblem(production, PictureWidth(engine), PictureHeight(engine));
      !problem.empty()) {
    return problem;
  }
  std::vector<GLuint> programs;
  if (std::string problem = CompileAll(production, programs); !problem.empty()) return problem;

  // The level the picture is shown at holds the screen the frames go to.
  if (std::string problem = UseLevel(engine, 0); !problem.empty()) {
    for (const GLuint program : programs) glDeleteProgram(program);
    return problem;
  }
  // Level 0 is noted only once another level was used: its targets are the
  // render state's now.
  RenderLevel& full = engine.levels[0];
  full.made = true;
  full.width = render.ScreenWidth;
  full.height = render.ScreenHeight;
  full.screen = render.ScreenFramebuffer;
  std::copy(std::begin(render.Framebuffers), std::end(render.Framebuffers), std::begin(full.framebuffers));
  std::copy(std::begin(render.Textures), std::end(render.Textures), std::begin(full.textures));
  DropTargets(engine);
  for (int k = 0; k < MaxPrograms; ++k) {
    if (render.Programs[k] != 0) glDeleteProgram(render.Programs[k]);
    render.Programs[k] = k < ProgramCountOf(production) ? programs[size_t(k)] : 0;
    render.Interfaces[k] = ProgramInterface();
    render.ProgramSources[k].clear();
    if (k < ProgramCountOf(production)) render.ProgramSources[k] = RecipeSources(production, k);
  }
  render.production = &production;
  render.timeline = &timeline;
  if (std::string problem = CreateRenderTargets(render); !problem.empty()) return problem;
  PlanPassLists(render, production.stringPointers.data());
  RenderFrame(render, 0.0f, 0.0f, true);
  WorkOutSceneStarts(render);
  return "";
}
