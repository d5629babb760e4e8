#include "engine/pass_planning.h"

#include "engine/program_assembly.h"
#include "graph/pass_plan.h"
#include "graph/render_state.h"

namespace {

// Every hit the world's GetMaterial could be asked about comes from these
// uniforms, so any dependence of the two values on the hit, or on anything
// else a uniform holds (tracks, textures), keeps a uniform active.
const char ProbeMain[] = R"(
uniform float uProbeDistance;
uniform vec3 uProbePoint;
uniform vec3 uProbeNormal;
uniform vec4 uProbeMaterial;
void main()
{
    Material m = GetMaterial(Hit(uProbeDistance, uProbePoint, uProbeNormal, uProbeMaterial));
    outColor0 = vec4(m.reflectivity, m.blur, 0.0, 1.0);
}
)";

// The probe's one pixel, drawn into a float target and read back.
bool DrawsZeroes(GLuint probe) {
  GLuint texture = 0, framebuffer = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 1, 1, 0, GL_RGBA, GL_FLOAT, nullptr);
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  const GLenum buffer = GL_COLOR_ATTACHMENT0;
  glDrawBuffers(1, &buffer);
  float pixel[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
    glViewport(0, 0, 1, 1);
    glUseProgram(probe);
    DrawFullScreen();
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_FLOAT, pixel);
  }
  glDeleteFramebuffers(1, &framebuffer);
  glDeleteTextures(1, &texture);
  return pixel[0] == 0.0f && pixel[1] == 0.0f && pixel[3] == 1.0f;
}

GLuint MakeZeroTexture() {
  const float zero[4] = {};
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 1, 1, 0, GL_RGBA, GL_FLOAT, zero);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  return texture;
}

}  // namespace

bool WorldNeverReflects(int program, const char* const* strings) {
  const GLuint probe = StartRecipeWithMain(program, strings, ProbeMain);
  GLint linked = GL_FALSE, uniforms = -1;
  glGetProgramiv(probe, GL_LINK_STATUS, &linked);
  if (linked == GL_TRUE) glGetProgramiv(probe, GL_ACTIVE_UNIFORMS, &uniforms);
  const bool never = uniforms == 0 && DrawsZeroes(probe);
  glDeleteProgram(probe);
  return never;
}

void PlanPassLists(RenderState& state, const char* const* strings) {
  GLint framebuffer = 0, program = 0, texture = 0, viewport[4] = {};
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
  glGetIntegerv(GL_VIEWPORT, viewport);
  if (state.ZeroTexture == 0) state.ZeroTexture = MakeZeroTexture();

  for (PlannedEntry& entry : state.plan) entry = PlannedEntry();
  for (const int32_t list : {PassListA, PassListB, PassListC}) {
    const ReflectionChain chain = FindReflectionChain(list);
    if (chain.gbuffer < 0) continue;
    if (!WorldNeverReflects(Passes[PassListStorage[chain.gbuffer]].program, strings)) continue;
    for (int32_t e = chain.tracer; e <= chain.last; ++e) state.plan[e].leftOut = true;
    state.plan[chain.composite].zeroInputUnit = chain.compositeUnit;
  }

  glBindFramebuffer(GL_FRAMEBUFFER, GLuint(framebuffer));
  glUseProgram(GLuint(program));
  glBindTexture(GL_TEXTURE_2D, GLuint(texture));
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}
