// LoadHeadless (loading.h): the desktop's and Windows' way to load without
// a window. The browser always has its canvas.
#include "engine/loading.h"

#include "engine/engine.h"
#include "graph/render_targets.h"
#include "platform/headless.h"

std::string LoadHeadless(Engine& engine, int width, int height) {
  std::string error;
  if (!CreateHeadlessContext(error)) return error;
  if (const std::string problem = RenderSizeProblem(*engine.render.production, width, height); !problem.empty()) return problem;
  return LoadOffScreen(engine, width, height);
}
