#include "engine/resolution.h"

#include <algorithm>
#include <iterator>

#include "engine/engine.h"
#include "graph/pass_executor.h"
#include "graph/render_targets.h"

namespace {

void Keep(RenderLevel& level, const RenderState& render) {
  level.made = true;
  level.width = render.ScreenWidth;
  level.height = render.ScreenHeight;
  std::copy(std::begin(render.Framebuffers), std::end(render.Framebuffers), std::begin(level.framebuffers));
  std::copy(std::begin(render.Textures), std::end(render.Textures), std::begin(level.textures));
}

void Restore(RenderState& render, const RenderLevel& level) {
  render.ScreenWidth = level.width;
  render.ScreenHeight = level.height;
  std::copy(std::begin(level.framebuffers), std::end(level.framebuffers), std::begin(render.Framebuffers));
  std::copy(std::begin(level.textures), std::end(level.textures), std::begin(render.Textures));
}

// The passes of every level measure what is a length in the picture's
// pixels against the size level 0 shows it at (uLevelScale).
void MeasureAgainstLevel0(Engine& engine) {
  engine.render.FullWidth = engine.levels[0].width;
  engine.render.FullHeight = engine.levels[0].height;
}

// Targets of `level`'s size, its screen-sized render-once images drawn.
std::string MakeLevel(Engine& engine, int level) {
  RenderState& render = engine.render;
  const RenderLevel& full = engine.levels[0];
  RenderState made;
  made.ScreenWidth = LevelSide(full.width, level);
  made.ScreenHeight = LevelSide(full.height, level);
  made.ScreenFramebuffer = CreateScreenFramebuffer(made.ScreenWidth, made.ScreenHeight);
  RenderState fullTargets;
  std::copy(std::begin(full.framebuffers), std::end(full.framebuffers), std::begin(fullTargets.Framebuffers));
  std::copy(std::begin(full.textures), std::end(full.textures), std::begin(fullTargets.Textures));
  if (std::string problem = CreateRenderTargets(made, &fullTargets); !problem.empty()) return problem;
  RenderLevel& kept = engine.levels[level];
  Keep(kept, made);
  kept.screen = made.ScreenFramebuffer;
  // The render-once images of this size, drawn by the programs the engine
  // runs with the state they hold.
  Restore(render, kept);
  MeasureAgainstLevel0(engine);
  render.ScreenFramebuffer = kept.screen;
  RenderScreenSizedOnce(render);
  kept.onceDrawnAt = render.precalcFrames;
  return "";
}

}  // namespace

std::string UseLevel(Engine& engine, int level) {
  if (level == engine.level) return "";
  RenderState& render = engine.render;
  const GLuint screen = render.ScreenFramebuffer;
  RenderLevel& current = engine.levels[engine.level];
  Keep(current, render);
  if (engine.level == 0) current.screen = screen;
  // Any precalc frame since this level was taken (rebuilt programs, a new
  // timeline) drew its images: they are current, and every other level's
  // are stale.
  current.onceDrawnAt = render.precalcFrames;
  if (!engine.levels[level].made) {
    if (std::string problem = MakeLevel(engine, level); !problem.empty()) {
      Restore(render, current);
      MeasureAgainstLevel0(engine);
      render.ScreenFramebuffer = screen;
      return problem;
    }
  }
  RenderLevel& next = engine.levels[level];
  Restore(render, next);
  MeasureAgainstLevel0(engine);
  render.ScreenFramebuffer = next.screen;
  render.Framebuffers[0] = next.screen;
  engine.level = level;
  if (next.onceDrawnAt != render.precalcFrames) {
    RenderScreenSizedOnce(render);
    next.onceDrawnAt = render.precalcFrames;
  }
  return "";
}
