#include "engine/pass_planning.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "engine/glsl_dialect.h"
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

bool WorldNeverReflects(const Production& production, int program, const char* const* strings) {
  Pixel value = {};
  return ProbeConstant(StartRecipeWithMain(production, program, strings, MaterialProbe("m.reflectivity, m.blur")), value) &&
         value.values[0] == 0.0f && value.values[1] == 0.0f;
}

float MaterialBlurBound(const Production& production, int program, const char* const* strings) {
  for (const char* bound : {"1.0", "2.0", "4.0", "8.0", "16.0"}) {
    // Whether any material blurs more than the bound, which the compiler
    // can fold to a constant only when it knows every material's blur.
    const std::string main = MaterialProbe(std::string("float(abs(m.blur) > ") + bound + "), 0.0");
    // Not constant (some material blurs more, others less) or true: the
    // next bound may hold.
    Pixel value = {};
    if (ProbeConstant(StartRecipeWithMain(production, program, strings, main), value) && value.values[0] == 0.0f)
      return std::stof(bound);
  }
  return 0;
}

int ReflectionFactor(const Production& production, int program, const char* const* strings) {
  Pixel value = {};
  if (!ProbeConstant(StartRecipeWithMain(production, program, strings, FactorMain), value)) return 0;
  return value.values[0] >= 1.0f && value.values[0] <= 64.0f ? int(value.values[0]) : 0;
}

namespace {

// What a pass of a reflection chain between its tracer and its composite
// does, measured by drawing its program with the pass's constants over a
// square image: whether an image of zeros stays zeros, and how far, in
// texels, the pixel in the middle reads when every alpha (the reflection
// blur's spacing) lies within the materials' blur bound (-1 when it reads
// past the largest image tried, or when the program takes a uniform the
// probe cannot hold still: a track's, the time).
struct ChainPassProbe {
  bool zeroStaysZero = false;
  int reach = -1;
};

// Odd sides, the pixel read in the middle; a larger image only for a blur
// that reads past the smaller one's edge.
constexpr int ChainProbeSides[] = {65, 257, 1025};

// Only what the probe sets may be active: the resolution, the level scale,
// the images and the pass's own constants.
bool ProbeHoldsEveryUniform(const Production& production, GLuint program, int pass) {
  bool held = true;
  ForEachUniform(program, [&](const std::string& name, GLint, GLenum) {
    bool known = name == "uResolution" || name == "uLevelScale" || name.rfind("uImages", 0) == 0;
    const ProductionConstants& constants = production.passes[pass].constants;
    for (int c = 0; c < constants.count; ++c) known = known || name == production.strings[constants.entries[c].name];
    held = held && known;
  });
  return held;
}

// Draws `pass`'s program over `input`, `side` texels a side, and reads its
// colour back: every pixel's, or with `middleOnly` the middle pixel's alone
// (the only one drawn).
std::vector<float> DrawChainPass(const RenderState& state, int pass, int side, const std::vector<float>& input,
                                 bool middleOnly) {
  GLuint textures[2] = {}, framebuffer = 0;
  glGenTextures(2, textures);
  for (int t = 0; t < 2; ++t) {
    glBindTexture(GL_TEXTURE_2D, textures[t]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, side, side, 0, GL_RGBA, GL_FLOAT, t == 0 ? input.data() : nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, NonRepeatingWrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, NonRepeatingWrap);
  }
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[1], 0);
  const GLenum buffer = GL_COLOR_ATTACHMENT0;
  glDrawBuffers(1, &buffer);
  const int first = middleOnly ? side / 2 : 0, drawn = middleOnly ? 1 : side;
  std::vector<float> output(size_t(drawn) * drawn * 4, -1.0f);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
    const Production& production = *state.production;
    const GLuint program = state.Programs[production.passes[pass].program];
    glUseProgram(program);
    glUniform2f(glGetUniformLocation(program, "uResolution"), float(side), float(side));
    // At the shown size: a smaller level spaces a blur's taps by its scale,
    // below 1, and so reads no farther in its texels.
    glUniform2f(glGetUniformLocation(program, "uLevelScale"), 1.0f, 1.0f);
    glUniform1i(glGetUniformLocation(program, "uImages[0]"), 0);
    const ProductionConstants& constants = production.passes[pass].constants;
    for (int c = 0; c < constants.count; ++c) {
      const PassConstant& constant = constants.entries[c];
      const GLint location = glGetUniformLocation(program, production.stringPointers[constant.name]);
      const float* values = production.constantValues.data() + constant.offset;
      const int components = constant.components;
      if (components == 1) glUniform1fv(location, 1, values);
      if (components == 2) glUniform2fv(location, 1, values);
      if (components == 3) glUniform3fv(location, 1, values);
      if (components == 4) glUniform4fv(location, 1, values);
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, textures[0]);
    // The viewport covers the whole image; the scissor keeps the drawn part.
    glViewport(0, 0, side, side);
    glEnable(GL_SCISSOR_TEST);
    glScissor(first, first, drawn, drawn);
    DrawFullScreen();
    glDisable(GL_SCISSOR_TEST);
    glReadPixels(first, first, drawn, drawn, GL_RGBA, GL_FLOAT, output.data());
  }
  glDeleteFramebuffers(1, &framebuffer);
  glDeleteTextures(2, textures);
  return output;
}

// Whether the middle pixel sees light when every texel at least `distance`
// texels from it (in either axis) is lit and the rest is dark, every alpha
// being `alpha`.
bool MiddleSeesLightFrom(const RenderState& state, int pass, int side, float alpha, int distance) {
  const int middle = side / 2;
  std::vector<float> image(size_t(side) * side * 4, 0.0f);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      float* texel = &image[(size_t(y) * side + x) * 4];
      const bool lit = std::max(std::abs(x - middle), std::abs(y - middle)) >= distance;
      texel[0] = texel[1] = texel[2] = lit ? 1.0f : 0.0f;
      texel[3] = alpha;
    }
  }
  const std::vector<float> seen = DrawChainPass(state, pass, side, image, true);
  return seen[0] != 0 || seen[1] != 0 || seen[2] != 0;
}

// The farthest texel the middle pixel reads, searched by halves: it reads
// one at least `distance` away exactly when light from there reaches it.
// -1 when it reads as far as the image's edge.
int MiddleReach(const RenderState& state, int pass, int side, float alpha) {
  int near = 0, far = side / 2;  // it reads a texel `near` away, none `far` away
  if (MiddleSeesLightFrom(state, pass, side, alpha, far)) return -1;
  while (far - near > 1) {
    const int distance = (near + far) / 2;
    (MiddleSeesLightFrom(state, pass, side, alpha, distance) ? near : far) = distance;
  }
  return near;
}

ChainPassProbe ProbeChainPass(RenderState& state, int pass, float blurBound) {
  ChainPassProbe probe;
  const GLuint program = state.Programs[state.production->passes[pass].program];
  GLint linked = GL_FALSE;
  if (program != 0) glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (linked != GL_TRUE || !ProbeHoldsEveryUniform(*state.production, program, pass)) return probe;
  const int side = ChainProbeSides[0];
  const std::vector<float> zeros(size_t(side) * side * 4, 0.0f);
  probe.zeroStaysZero = DrawChainPass(state, pass, side, zeros, false) == zeros;
  // Alphas across the bound, both signs: the spacing may grow with either.
  int reach = 0;
  for (int step = -2; step <= 2; ++step) {
    int at = -1;
    for (int tried : ChainProbeSides) {
      at = MiddleReach(state, pass, tried, blurBound * float(step) / 2);
      if (at >= 0) break;
    }
    if (at < 0) return probe;
    reach = std::max(reach, at);
  }
  probe.reach = reach;
  return probe;
}

// The margin a chain's passes need around the texels the composite reads:
// each pass's reach and a texel more for the rounding of its taps' places,
// and one for the whole; -1 when a pass's reach is not known.
int ChainMargin(RenderState& state, const ReflectionChain& chain, float blurBound) {
  int margin = 1;
  for (int32_t e = chain.tracer + 1; e <= chain.last; ++e) {
    const int reach = ProbeChainPass(state, PassOfEntry(*state.production, e), blurBound).reach;
    if (reach < 0) return -1;
    margin += reach + 1;
  }
  return margin;
}

// Whether every pass between the chain's tracer and its composite makes
// zeros of zeros.
bool ChainKeepsZeros(RenderState& state, const ReflectionChain& chain) {
  for (int32_t e = chain.tracer + 1; e <= chain.last; ++e) {
    if (!ProbeChainPass(state, PassOfEntry(*state.production, e), 0.0f).zeroStaysZero) return false;
  }
  return true;
}

}  // namespace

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
  const Production& production = *state.production;
  for (const ProductionList& list : production.lists) {
    const ReflectionChain chain = FindReflectionChain(production, list.start);
    if (chain.gbuffer < 0) continue;
    const int world = production.passes[PassOfEntry(production, chain.gbuffer)].program;
    if (WorldNeverReflects(production, world, strings) && ChainKeepsZeros(state, chain)) {
      for (int32_t e = chain.tracer; e <= chain.last; ++e) state.plan[e].leftOut = true;
      state.plan[chain.composite].zeroInputUnit = chain.compositeUnit;
      continue;
    }
    const int factor =
        ReflectionFactor(production, production.passes[PassOfEntry(production, chain.composite)].program, strings);
    if (factor < 2) continue;  // the whole screen is read
    const float bound = MaterialBlurBound(production, world, strings);
    const int margin = bound > 0 ? ChainMargin(state, chain, bound) : -1;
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
