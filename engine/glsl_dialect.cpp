/*
 * Adapts desktop GLSL fragment sources to an OpenGL ES 3.0 driver and gives their uniforms the
 * values their initialisers would have set. ToEsFragments strips initialisers from uniform lines,
 * sends lookups on chosen image units through ClampedTexture, and swaps the first fragment's
 * #version line for an ES prologue. ApplyUniformDefaults then writes UniformDefaults into a
 * program. Under Emscripten, ForThisDriver and SetUniformDefaults do both; elsewhere sources pass
 * unchanged and no defaults are set.
 */
#include "engine/glsl_dialect.h"

#include <algorithm>

#include "data/glsl_uniforms.h"

namespace {

// An ES fragment shader has no default float precision, so these lines give floats, ints and
// samplers high precision.
constexpr char EsPrologue[] =
    "#version 300 es\n"
    "precision highp float;\n"
    "precision highp int;\n"
    "precision highp sampler2D;\n";

// GL_CLAMP with linear filtering clamps the coordinate to [0, 1] and mixes
// the border (0) into the texels past the edge: within half a texel of an
// edge, and beyond it, the edge-clamped lookup is scaled down by the share
// of the footprint that lies inside, in each direction.
constexpr char ClampedTextureFunction[] =
    "vec4 ClampedTexture(sampler2D image, vec2 p)\n"
    "{\n"
    "    vec2 size = vec2(textureSize(image, 0));\n"
    "    vec2 texel = clamp(p, 0.0, 1.0) * size;\n"
    "    vec2 inside = min(min(texel + 0.5, size + 0.5 - texel), vec2(1.0));\n"
    "    return texture(image, p) * (inside.x * inside.y);\n"
    "}\n";

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a `to` that contains `from` is not rewritten
  // again and the loop cannot run forever.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

std::string WithClampedLookups(std::string source, unsigned clampedUnits) {
  // Bit n of clampedUnits selects unit n: 0b101 reroutes units 0 and 2. Only a lookup spelled
  // exactly texture(uImages[n] with a literal index is changed.
  for (int unit = 0; unit < 32; ++unit) {
    if (!(clampedUnits & (1u << unit))) continue;
    const std::string image = "(uImages[" + std::to_string(unit) + "]";
    ReplaceAll(source, "texture" + image, "ClampedTexture" + image);
  }
  return source;
}

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

// A line "uniform <type> <name> = <value>;" becomes "uniform <type> <name>;",
// keeping whatever follows the semicolon (a comment).
std::string WithoutInitialiser(std::string line) {
  const size_t first = line.find_first_not_of(" \t");
  const size_t equals = line.find('='), semicolon = line.find(';');
  // Any other line comes back unchanged, including one whose first word is not uniform, one
  // without a semicolon, and one whose = follows the semicolon.
  if (first == std::string::npos || line.compare(first, 8, "uniform ") != 0 || equals == std::string::npos ||
      semicolon == std::string::npos || semicolon < equals) {
    return line;
  }
  size_t end = equals;
  while (end > first && IsSpace(line[end - 1])) --end;
  return line.substr(0, end) + line.substr(semicolon);
}

}  // namespace

std::string WithNameInConditions(const std::string& source, const std::string& name, const std::string& replacement,
                                 int& replaced) {
  // A ?: inside an if's brackets is found twice, and backwards.
  std::vector<size_t> places;
  for (const NameInCondition& use : NamesInConditions(source.c_str()))
    if (use.name == name) places.push_back(use.at);
  // After sorting and dropping duplicates, each place is replaced once and in order, so `copied`
  // only moves forward and `replaced` counts distinct places.
  std::sort(places.begin(), places.end());
  places.erase(std::unique(places.begin(), places.end()), places.end());
  std::string result;
  size_t copied = 0;
  for (const size_t at : places) {
    result += source.substr(copied, at - copied) + replacement;
    copied = at + name.size();
  }
  replaced = int(places.size());
  return result + source.substr(copied);
}

std::string WithoutInitialisers(const std::string& source) {
  std::string result;
  // Each line keeps its newline, and a last line without one is taken whole, so the result keeps
  // the source's layout.
  for (size_t start = 0; start < source.size();) {
    const size_t newline = source.find('\n', start);
    const size_t end = newline == std::string::npos ? source.size() : newline + 1;
    result += WithoutInitialiser(source.substr(start, end - start));
    start = end;
  }
  return result;
}

// The values the sources' initialisers give; a GL test checks them against
// what the desktop driver reads from every program before any upload.
const UniformDefault UniformDefaults[] = {
    {"uChromaticAberrationRadius", 1, {0.3f}},
    {"uKaleido", 1, {0.0f}},
    {"uJitterCells", 1, {0.0f}},
    {"uBloom", 1, {0.2f}},
    {"uLensDirt", 1, {0.3f}},
    {"uLuminance", 1, {1.0f}},
    {"uSaturation", 1, {1.0f}},
    {"uOffset", 1, {0.0f}},
    {"uGamma", 1, {1.0f}},
    {"uDoorAnimation", 1, {0.0f}},
    {"uDoorColor", 3, {0.1f, 2.0f, 1.0f}},
    {"uDoorRingAnim", 3, {1000.0f, 0.0f, 0.5f}},
    {"uLightPos", 3, {0.0f, 0.0f, 0.0f}},
    {"uLightColor", 3, {45.0f, 35.0f, 40.0f}},
    {"uNeedsMoreParty", 1, {0.0f}},
    {"uLevelScale", 2, {1.0f, 1.0f}},
};
const int UniformDefaultCount = int(sizeof UniformDefaults / sizeof UniformDefaults[0]);

std::vector<std::string> ToEsFragments(const std::vector<std::string>& desktopFragments, unsigned clampedUnits) {
  std::vector<std::string> fragments;
  for (const std::string& fragment : desktopFragments) {
    fragments.push_back(WithClampedLookups(WithoutInitialisers(fragment), clampedUnits));
  }
  // Only a first fragment that opens with #version gets the prologue, and ClampedTexture is added
  // only when some unit is clamped.
  if (!fragments.empty() && fragments[0].rfind("#version", 0) == 0) {
    const size_t lineEnd = fragments[0].find('\n');
    const std::string prologue = std::string(EsPrologue) + (clampedUnits ? ClampedTextureFunction : "");
    fragments[0] = prologue + (lineEnd == std::string::npos ? std::string() : fragments[0].substr(lineEnd + 1));
  }
  return fragments;
}

void ApplyUniformDefaults(GLuint program) {
  // glUniform writes to the program in use, so the program is bound first, and it stays bound
  // afterwards.
  glUseProgram(program);
  for (int i = 0; i < UniformDefaultCount; ++i) {
    const UniformDefault& value = UniformDefaults[i];
    const GLint location = glGetUniformLocation(program, value.name);
    // A uniform that the program does not have active has location -1 and is skipped.
    if (location < 0) continue;
    if (value.components == 1) glUniform1fv(location, 1, value.values);
    if (value.components == 3) glUniform3fv(location, 1, value.values);
  }
}

void ForEachUniform(GLuint program, const std::function<void(const std::string&, GLint, GLenum)>& visit) {
  GLint count = 0;
  glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
  for (GLint i = 0; i < count; ++i) {
    char name[256] = "";
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(program, GLuint(i), sizeof name, nullptr, &size, &type, name);
    // An array is named by its first element; each element has a location.
    std::string base = name;
    // An array reported as name[0] loses the suffix, so uImages of size 3 is visited as
    // uImages[0], uImages[1] and uImages[2], each with the array's type.
    if (base.size() > 3 && base.compare(base.size() - 3, 3, "[0]") == 0) base.resize(base.size() - 3);
    for (GLint element = 0; element < size; ++element) {
      const std::string elementName = size > 1 ? base + "[" + std::to_string(element) + "]" : base;
      const GLint location = glGetUniformLocation(program, elementName.c_str());
      if (location >= 0) visit(elementName, location, type);
    }
  }
}

#ifdef __EMSCRIPTEN__

std::vector<std::string> ForThisDriver(const std::vector<std::string>& fragments, unsigned clampedUnits) {
  return ToEsFragments(fragments, clampedUnits);
}

void SetUniformDefaults(GLuint program) { ApplyUniformDefaults(program); }

#else

// Desktop drivers take the sources with their initialisers, so the fragments are returned as
// given.
std::vector<std::string> ForThisDriver(const std::vector<std::string>& fragments, unsigned) { return fragments; }

void SetUniformDefaults(GLuint) {}

#endif
