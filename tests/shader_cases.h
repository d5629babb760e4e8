// Table-driven evaluation of GLSL for the shader tests: one case per pixel
// column. Case i gets its arguments as vec4 values from an input texture
// (arg(0), arg(1), ... read column i, rows 0, 1, ...), the test body computes
// something from them and writes outColor0 (and outColor1, ... when more
// outputs are asked for), and the results come back as one Pixel per case and
// output. Arguments and results travel as exact 32-bit floats. Case i runs at
// gl_FragCoord.x = i + 0.5 of a target as wide as the table, 1 high.
//
//   const std::vector<Pixel> out = EvaluateCases({CommonHeader, NoiseLibrary},
//       "outColor0 = h4(arg(0));", {{{1, 1, 1, 1}}, {{0, 0, 0, 0}}});
//
// arg() is defined right before main. A test fragment that needs it earlier
// (a test world read by the tracer) lists CaseArgReader among the fragments.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "gl_harness.h"

using CaseArgs = std::vector<Pixel>;

// The header declares the one-argument world field and its Shadow calls it;
// Mesa wants a body in every program, so test programs without a field of
// their own get this one.
constexpr const char* NoTracerField = "float fField(vec3 p) { return 0.0; }\n";

// arg(k): row k of the case table at this pixel's column (unit 0).
inline constexpr char CaseArgReader[] =
    "vec4 arg(int k) { return texelFetch(uImages[0], ivec2(int(gl_FragCoord.x), k), 0); }\n";

struct CaseRun {
  std::vector<const char*> fragments;     // library fragments, in program order
  std::string prelude = NoTracerField;    // GLSL after them, before main (test fields, helpers)
  std::string body;                       // the inside of main
  int outputs = 1;                        // outColor1, outColor2 ... are declared when asked for
  std::vector<GLuint> textures;           // further inputs, as uImages[1], uImages[2], ...
  std::function<void(GLuint)> uniforms;   // further uploads before the draw
};

// Results indexed [output][case]. Empty when the program did not link; the log
// has then been reported as a test failure.
inline std::vector<std::vector<Pixel>> EvaluateCaseOutputs(const CaseRun& run, const std::vector<CaseArgs>& cases) {
  size_t rows = 1;
  for (const CaseArgs& c : cases) rows = std::max(rows, c.size());
  const int width = int(cases.size());
  std::vector<float> texels(size_t(width) * rows * 4, 0.0f);
  for (int i = 0; i < width; ++i)
    for (size_t k = 0; k < cases[i].size(); ++k)
      for (int c = 0; c < 4; ++c) texels[(k * width + i) * 4 + c] = cases[i][k][c];

  const bool readerGiven =
      std::find(run.fragments.begin(), run.fragments.end(), CaseArgReader) != run.fragments.end();
  std::string main = (readerGiven ? "" : std::string(CaseArgReader)) + run.prelude + "\n";
  for (int o = 1; o < run.outputs; ++o)
    main += "layout(location = " + std::to_string(o) + ") out vec4 outColor" + std::to_string(o) + ";\n";
  main += "void main() {\n" + run.body + "\n}\n";
  ShaderRun shader;
  shader.sources = run.fragments;
  shader.sources.push_back(main.c_str());
  shader.width = width;
  shader.height = 1;
  shader.outputs = run.outputs;
  shader.inputs = {MakeFloatTexture(width, int(rows), texels)};
  shader.inputs.insert(shader.inputs.end(), run.textures.begin(), run.textures.end());
  shader.uniforms = run.uniforms;
  const ShaderOutput out = RunShader(shader);
  glDeleteTextures(1, shader.inputs.data());
  if (!out.linked) {
    ADD_FAILURE() << "test program did not link:\n" << out.log << "\nmain:\n" << main;
    return {};
  }
  std::vector<std::vector<Pixel>> results(run.outputs);
  for (int o = 0; o < run.outputs; ++o)
    for (int i = 0; i < width; ++i) results[o].push_back(out.At(i, 0, o));
  return results;
}

// The first output only.
inline std::vector<Pixel> EvaluateCases(const CaseRun& run, const std::vector<CaseArgs>& cases) {
  const auto outputs = EvaluateCaseOutputs(run, cases);
  return outputs.empty() ? std::vector<Pixel>() : outputs[0];
}

inline std::vector<Pixel> EvaluateCases(const std::vector<const char*>& fragments, const std::string& body,
                                        const std::vector<CaseArgs>& cases,
                                        const std::string& prelude = NoTracerField) {
  CaseRun run;
  run.fragments = fragments;
  run.body = body;
  run.prelude = prelude;
  return EvaluateCases(run, cases);
}

// Component-wise comparison for the case tables; `what` names the case.
inline void ExpectNear(const Pixel& actual, const Pixel& expected, float tolerance, const std::string& what,
                       int components = 4) {
  for (int c = 0; c < components; ++c)
    EXPECT_NEAR(actual[c], expected[c], tolerance) << what << ", component " << c;
}

inline bool IsFinite(const Pixel& p) {
  return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]) && std::isfinite(p[3]);
}
