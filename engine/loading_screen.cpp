#include "engine/loading_screen.h"

#include "engine/engine.h"
#include "engine/program_assembly.h"
#include "platform/window.h"

// u = (progress, screen width, screen height, brightness).
const char LoaderSource[] = R"glsl(#version 420
uniform vec4 u;
out vec3 o;
void main()
{
    vec2 t = (2. * gl_FragCoord.xy - u.yz) / u.z;
    vec2 q = abs(t) - vec2(.99, .1);
    float d = max(q.x, q.y);
    o = vec3(u.w) * (step(0., -max(t.x - 2. * u.x + 1., d + .01)) + step(0., .003 - abs(d)));
}
)glsl";

void CompileLoader(Engine& engine) {
  const char* const sources[] = {LoaderSource};
  engine.LoaderProgram = CompileFragmentProgram(1, sources, "the loading bar");
}

void DrawLoader(Engine& engine, float alpha) {
  ChooseScreenTarget(engine);
  glBindFramebuffer(GL_FRAMEBUFFER, engine.render.ScreenFramebuffer);
  glUseProgram(engine.LoaderProgram);
  glUniform4f(glGetUniformLocation(engine.LoaderProgram, "u"), engine.LoadProgress, float(engine.render.ScreenWidth),
              float(engine.render.ScreenHeight), alpha);
  DrawFullScreen();
  if (!engine.window) return;
  ShowFrame(engine);
  // Loading takes a while on slow drivers: a close request or Ctrl+C ends the
  // program here rather than after it.
  if (PumpMessages(engine.window)) ExitProcess(engine.window);
}

void AdvanceLoadingBar(Engine& engine) {
  engine.LoadProgress += LoadingStep;
  DrawLoader(engine, 1.0f);
}
