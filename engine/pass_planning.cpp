#include "engine/pass_planning.h"

#include <string>

#include "engine/program_assembly.h"
#include "graph/pass_plan.h"
#include "graph/render_state.h"

namespace {

struct Pixel {
  float values[4];
};

// A main that draws what PROBE_VALUE (two floats) makes of a material.
// Every hit the world's GetMaterial could be asked about comes from these
// uniforms, so any dependence of the value on the hit, or on anything else a
// uniform holds (tracks, textures), keeps a uniform active.
const char MaterialProbeMain[] = R"(
uniform float uProbeDistance;
uniform vec3 uProbePoint;
uniform vec3 uProbeNormal;
uniform vec4 uProbeMaterial;
void main()
{
    Material m = GetMaterial(Hit(uProbeDistance, uProbePoint, uProbeNormal, uProbeMaterial));
    outColor0 = vec4(PROBE_VALUE, 0.0, 1.0);
}
)";

std::string MaterialProbe(const std::string& value) {
  return "#define PROBE_VALUE " + value + "\n" + MaterialProbeMain;
}

// In place of the composite's main, which also gives the body of the
// one-argument field that the header declares.
const char FactorMain[] = R"(
float fField(vec3 p) { return 0.0; }
void main()
{
    outColor0 = vec4(float(REFL_FACTOR), 0.0, 0.0, 1.0);
}
)";

// The probe's one pixel, drawn into a float target and read back.
Pixel DrawProbe(GLuint probe) {
  GLuint texture = 0, framebuffer = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 1, 1, 0, GL_RGBA, GL_FLOAT, nullptr);
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  const GLenum buffer = GL_COLOR_ATTACHMENT0;
  glDrawBuffers(1, &buffer);
  Pixel pixel = {{-1.0f, -1.0f, -1.0f, -1.0f}};
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
    glViewport(0, 0, 1, 1);
    glUseProgram(probe);
    DrawFullScreen();
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_FLOAT, pixel.values);
  }
  glDeleteFramebuffers(1, &framebuffer);
  glDeleteTextures(1, &texture);
  return pixel;
}

// The probe's constant output, when it has one: linked, and no uniform
// left active (so nothing it draws can vary).
bool ProbeConstant(GLuint probe, Pixel& value) {
  GLint linked = GL_FALSE, uniforms = -1;
  glGetProgramiv(probe, GL_LINK_STATUS, &linked);
  if (linked == GL_TRUE) glGetProgramiv(probe, GL_ACTIVE_UNIFORMS, &uniforms);
  if (uniforms == 0) value = DrawProbe(probe);
  glDeleteProgram(probe);
  return uniforms == 0 && value.values[3] == 1.0f;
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
  Pixel value = {};
  return ProbeConstant(StartRecipeWithMain(program, strings, MaterialProbe("m.reflectivity, m.blur")), value) &&
         value.values[0] == 0.0f && value.values[1] == 0.0f;
}

float MaterialBlurBound(int program, const char* const* strings) {
  for (const char* bound : {"1.0", "2.0", "4.0", "8.0", "16.0"}) {
    // Whether any material blurs more than the bound, which the compiler
    // can fold to a constant only when it knows every material's blur.
    const std::string main = MaterialProbe(std::string("float(abs(m.blur) > ") + bound + "), 0.0");
    // Not constant (some material blurs more, others less) or true: the
    // next bound may hold.
    Pixel value = {};
    if (ProbeConstant(StartRecipeWithMain(program, strings, main), value) && value.values[0] == 0.0f)
      return std::stof(bound);
  }
  return 0;
}

int ReflectionFactor(int program, const char* const* strings) {
  Pixel value = {};
  if (!ProbeConstant(StartRecipeWithMain(program, strings, FactorMain), value)) return 0;
  return value.values[0] >= 1.0f && value.values[0] <= 64.0f ? int(value.values[0]) : 0;
}

void PlanPassLists(RenderState& state, const char* const* strings) {
  GLint framebuffer = 0, program = 0, texture = 0, viewport[4] = {};
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
  glGetIntegerv(GL_VIEWPORT, viewport);
  if (state.ZeroTexture == 0) state.ZeroTexture = MakeZeroTexture();
  if (state.EdgeSampler == 0) {
    glGenSamplers(1, &state.EdgeSampler);
    glSamplerParameteri(state.EdgeSampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(state.EdgeSampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(state.EdgeSampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(state.EdgeSampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }

  for (PlannedEntry& entry : state.plan) entry = PlannedEntry();
  for (const PassList& list : PassLists) {
    const ReflectionChain chain = FindReflectionChain(list.start);
    if (chain.gbuffer < 0) continue;
    const int world = Passes[PassOfEntry(chain.gbuffer)].program;
    if (WorldNeverReflects(world, strings)) {
      for (int32_t e = chain.tracer; e <= chain.last; ++e) state.plan[e].leftOut = true;
      state.plan[chain.composite].zeroInputUnit = chain.compositeUnit;
      continue;
    }
    const int factor = ReflectionFactor(Passes[PassOfEntry(chain.composite)].program, strings);
    if (factor < 2) continue;  // the whole screen is read
    const float bound = MaterialBlurBound(world, strings);
    const int margin = bound > 0 ? ChainMargin(chain, bound) : -1;
    if (margin < 0) continue;
    for (int32_t e = chain.tracer; e <= chain.last; ++e) {
      state.plan[e].scissorDivisor = factor;
      state.plan[e].scissorMargin = margin;
    }
  }

  glBindFramebuffer(GL_FRAMEBUFFER, GLuint(framebuffer));
  // The program bound before may have been deleted while bound (an undone
  // rebuild), and then went when a probe took its place.
  glUseProgram(glIsProgram(GLuint(program)) ? GLuint(program) : 0);
  glBindTexture(GL_TEXTURE_2D, GLuint(texture));
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}
