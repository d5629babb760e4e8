// A small harness for running GLSL in the test binary's headless context.
//
// RunShader compiles the given fragments as one fragment program (the way the
// demo assembles its programs), draws one full-screen rectangle into RGBA32F
// targets of the given size and reads every output back as floats. A test
// main usually picks its case from gl_FragCoord.x and writes the result to
// outColor0, so one draw evaluates a whole table of cases.
//
//   ShaderRun run;
//   run.sources = {CommonHeader, NoiseLibrary, "void main() { outColor0 = h4(vec4(0)); }"};
//   ShaderOutput out = RunShader(run);
//   ASSERT_TRUE(out.linked) << out.log;
//   Pixel p = out.At(0, 0);
#pragma once
#include <epoxy/gl.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "data/shader_fragments.h"

using Pixel = std::array<float, 4>;

struct ShaderRun {
  std::vector<const char*> sources;
  int width = 1;
  int height = 1;
  int outputs = 1;                                // draw buffers 0 .. outputs-1
  std::vector<GLuint> inputs;                     // texture i on unit i, as uImages[i]
  std::function<void(GLuint program)> uniforms;  // further uploads before the draw
};

struct ShaderOutput {
  bool linked = false;
  std::string log;
  int width = 0;
  int height = 0;
  std::vector<std::vector<float>> images;  // per output: RGBA floats, bottom row first
  Pixel At(int x, int y, int output = 0) const;
};

// uResolution is set to the target size before `uniforms` runs.
ShaderOutput RunShader(const ShaderRun& run);

// The RGBA floats of a w x h image, bottom row first, texel(x, y) each.
std::vector<float> Image(int width, int height, const std::function<Pixel(int, int)>& texel);

// An RGBA32F texture with linear filtering and edge clamping (like the demo's
// per-frame targets); `rgba` holds width x height x 4 floats, bottom row first.
GLuint MakeFloatTexture(int width, int height, const std::vector<float>& rgba);

// Uploads by name, for `uniforms` callbacks.
void SetUniform(GLuint program, const char* name, float x);
void SetUniform(GLuint program, const char* name, float x, float y);
void SetUniform(GLuint program, const char* name, float x, float y, float z);
void SetUniform(GLuint program, const char* name, float x, float y, float z, float w);
void SetMatrix(GLuint program, const char* name, const float rowMajor[16]);
