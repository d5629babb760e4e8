#include "engine/pass_planning.h"

#include <string>
#include <utility>
#include <vector>

#include "engine/program_assembly.h"
#include "graph/pass_plan.h"
#include "graph/render_state.h"
#include "graph/render_targets.h"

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

// The run's entries left out, and those after it up to its end reading its
// input in place of its output, unless one of them draws over that input.
void PlanDepthOfFieldOut(RenderState& state, const DepthOfFieldRun& run) {
  if (run.first < 0 || run.feeder < 0) return;  // nothing makes the clamp
  const int inputTarget = TargetOfTexture(run.input);
  for (int32_t e = run.last + 1; e < run.end; ++e)
    if (inputTarget == 0 || Passes[PassOfEntry(e)].target == inputTarget) return;
  for (int32_t e = run.first; e <= run.last; ++e) state.plan[e].leftOut = true;
  // The entry that draws over the output may still read it first.
  for (int32_t e = run.last + 1; e < run.end + (run.redrawn ? 1 : 0); ++e) {
    state.plan[e].swapFrom = run.output;
    state.plan[e].swapTo = run.input;
  }
}

// Whether the grading, given the lens's colour, reads no image of its own
// (it takes the lens's place only then): built with a lens that reads
// nothing, it has no sampler left active.
bool GradingReadsOnlyTheLens(int lens, int grading, const char* const* strings) {
  std::vector<const char*> probeStrings(strings, strings + StringCount);
  probeStrings[MainFragment(lens)] =
      "#version 410\nvec3 LensColour(vec2 uv) { return vec3(uv, 0.0); }\n";
  const GLuint probe = StartLensIntoGrading(lens, grading, probeStrings.data());
  GLint linked = GL_FALSE, uniforms = 0;
  glGetProgramiv(probe, GL_LINK_STATUS, &linked);
  if (linked == GL_TRUE) glGetProgramiv(probe, GL_ACTIVE_UNIFORMS, &uniforms);
  bool readsImage = false;
  for (GLint u = 0; u < uniforms && !readsImage; ++u) {
    GLchar name[64] = {};
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(probe, GLuint(u), sizeof name, nullptr, &size, &type, name);
    readsImage = std::string(name).rfind("uImages", 0) == 0;
  }
  glDeleteProgram(probe);
  return linked == GL_TRUE && !readsImage;
}

// Every list whose lens pass and grading can be drawn as one is drawn so,
// by one program made for all of them. Where the lists name different
// programs, the grading reads its image elsewhere than at its pixel, or that
// program does not build, each pass draws on its own.
void PlanLensIntoGrading(RenderState& state, const char* const* strings) {
  if (state.TakingInProgram != 0) glDeleteProgram(state.TakingInProgram);
  state.TakingInProgram = 0;
  state.Interfaces[ProgramCount] = ProgramInterface();
  int lensProgram = -1, gradingProgram = -1;
  std::vector<LensIntoGrading> pairs;
  for (const PassList& list : PassLists) {
    const LensIntoGrading pair = FindLensIntoGrading(list.start);
    if (pair.lens < 0) continue;
    const int lens = Passes[PassOfEntry(pair.lens)].program, grading = Passes[PassOfEntry(pair.grading)].program;
    if (!pairs.empty() && (lens != lensProgram || grading != gradingProgram)) return;
    lensProgram = lens;
    gradingProgram = grading;
    pairs.push_back(pair);
  }
  if (pairs.empty() || !GradingReadsOnlyTheLens(lensProgram, gradingProgram, strings)) return;
  const GLuint program = StartLensIntoGrading(lensProgram, gradingProgram, strings);
  if (!ProgramLinked(program)) {
    glDeleteProgram(program);
    return;
  }
  state.TakingInProgram = program;
  for (const LensIntoGrading& pair : pairs) {
    PlannedEntry& lens = state.plan[pair.lens];
    PlannedEntry& grading = state.plan[pair.grading];
    // The lens pass's input as the plan already has it read.
    int input = PassInputLists[PassOfEntry(pair.lens)].textures[0];
    if (input == lens.swapFrom) input = lens.swapTo;
    lens.leftOut = true;
    grading.takesIn = pair.grading - pair.lens;
    grading.swapFrom = PassInputLists[PassOfEntry(pair.grading)].textures[0];
    grading.swapTo = input;
  }
}

// What an entry that reads texture `read` reads once the images of
// textures a and b have changed places.
int Exchanged(int read, int a, int b) { return read == a ? b : read == b ? a : read; }

// The list's copy left out, its reader reading the copy's source and drawing
// into the copy's target, and the entries drawn after it reading the two
// images where they now are. Not done when one of those entries draws into
// either target, or would read more than its one swap can move.
void PlanCopyOut(RenderState& state, const CopyBeforeReader& pair, int32_t list) {
  if (pair.copy < 0) return;
  PlannedEntry& reader = state.plan[pair.reader];
  if (state.plan[pair.copy].leftOut || reader.leftOut || reader.swapFrom >= 0 || reader.takesIn >= 0 ||
      reader.drawInto >= 0)
    return;
  const int from = TargetOfTexture(pair.source), into = TargetOfTexture(pair.copied);
  const int32_t end = EntriesOf(list).end;
  std::vector<std::pair<int32_t, PlannedEntry>> later;
  for (int32_t e = pair.reader + 1; e < end; ++e) {
    PlannedEntry entry = state.plan[e];
    const int pass = PassOfEntry(e);
    if (entry.leftOut) continue;
    const int drawn = DrawnTarget(pass, entry);
    if (drawn == from || drawn == into) return;
    int swapFrom = -1, swapTo = -1;
    const PassInputs& inputs = PassInputLists[pass];
    for (int i = 0; i < inputs.count; ++i) {
      const int texture = inputs.textures[i];
      if (i == entry.zeroInputUnit) continue;
      const int read = Exchanged(texture == entry.swapFrom ? entry.swapTo : texture, pair.source, pair.copied);
      if (read == texture) continue;
      if (swapFrom >= 0 && (swapFrom != texture || swapTo != read)) return;
      swapFrom = texture;
      swapTo = read;
    }
    entry.swapFrom = swapFrom;
    entry.swapTo = swapTo;
    later.push_back({e, entry});
  }
  state.plan[pair.copy].leftOut = true;
  reader.swapFrom = pair.copied;
  reader.swapTo = pair.source;
  reader.drawInto = into;
  for (const auto& [e, entry] : later) state.plan[e] = entry;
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
  if (DofFocusFixed()) {
    for (const PassList& list : PassLists) PlanDepthOfFieldOut(state, FindDepthOfField(list.start));
  }
  PlanLensIntoGrading(state, strings);
  for (const PassList& list : PassLists) PlanCopyOut(state, FindCopyBeforeReader(list.start), list.start);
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
  // The program bound before may have been the plan's own, deleted above.
  glUseProgram(glIsProgram(GLuint(program)) ? GLuint(program) : 0);
  glBindTexture(GL_TEXTURE_2D, GLuint(texture));
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}
