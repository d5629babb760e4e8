#include "host/glsl_dialect.h"

#include <regex>

namespace {

constexpr char EsPrologue[] =
    "#version 300 es\n"
    "precision highp float;\n"
    "precision highp int;\n"
    "precision highp sampler2D;\n";

// "uniform <type> <name> = <anything>;" keeps "uniform <type> <name>;" and
// whatever follows the semicolon on its line (a comment).
const std::regex& UniformInitialiser() {
  static const std::regex pattern(R"((^|\n)([ \t]*uniform[ \t]+\w+[ \t]+\w+)[ \t]*=[^;\n]*;)");
  return pattern;
}

}  // namespace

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
};
const int UniformDefaultCount = int(sizeof UniformDefaults / sizeof UniformDefaults[0]);

std::vector<std::string> ToEsFragments(const std::vector<std::string>& desktopFragments) {
  std::vector<std::string> fragments;
  for (const std::string& fragment : desktopFragments) {
    fragments.push_back(std::regex_replace(fragment, UniformInitialiser(), "$1$2;"));
  }
  if (!fragments.empty() && fragments[0].rfind("#version", 0) == 0) {
    const size_t lineEnd = fragments[0].find('\n');
    fragments[0] = EsPrologue + (lineEnd == std::string::npos ? std::string() : fragments[0].substr(lineEnd + 1));
  }
  return fragments;
}
