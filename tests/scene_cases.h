// Helpers for the scene-rendering GL tests: a camera as the demo builds it, a
// case table whose arguments a test world may read anywhere in the program
// (the world comes before the tracer, so the table reader has to be one of the
// fragments), and a few small float utilities.
//
//   SceneCases run;
//   run.fragments = {CommonHeader, WorldCConfig, CaseArgReader, MyTestWorld, TracerLibrary};
//   run.body = "Hit h = Trace(...); outColor0 = vec4(h.totalDistance);";
//   std::vector<std::vector<Pixel>> out = RunSceneCases(run, cases);  // [output][case]
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gl_harness.h"
#include "shader_cases.h"
#include "timeline/camera.h"

// arg(k): row k of the case table at this pixel's column (unit 0).
constexpr const char* CaseArgReader =
    "vec4 arg(int k) { return texelFetch(uImages[0], ivec2(int(gl_FragCoord.x), k), 0); }\n";

struct Camera {
  float view[16] = {};
  float frustum[16] = {};
};

// The camera of the demo: angles (pitch, yaw, roll) and origin, the frustum
// of a screen of the given aspect.
inline Camera MakeCamera(const float origin[3], const float angles[3], int screenWidth, int screenHeight) {
  Camera c;
  ApplyAngles(c.view, angles);
  ApplyOrigin(c.view, origin);
  RebuildFrustum(c.frustum, screenWidth, screenHeight);
  return c;
}

inline void SendCamera(GLuint program, const Camera& camera) {
  SetMatrix(program, "uV", camera.view);
  SetMatrix(program, "uFrustum", camera.frustum);
}

struct SceneCases {
  std::vector<const char*> fragments;     // the program before main
  std::string prelude;                    // GLSL between them and main
  std::string body;                       // the inside of main
  int outputs = 1;                        // outColor1, outColor2 are declared when asked for
  std::vector<GLuint> textures;           // uImages[1], uImages[2], ...
  std::function<void(GLuint)> uniforms;   // further uploads before the draw
};

// One case per column of a target as wide as the table and one pixel high.
// The result is indexed [output][case]; empty when the program did not link
// (the log is then a test failure).
inline std::vector<std::vector<Pixel>> RunSceneCases(const SceneCases& run, const std::vector<CaseArgs>& cases) {
  size_t rows = 1;
  for (const CaseArgs& c : cases) rows = std::max(rows, c.size());
  const int width = int(cases.size());
  std::vector<float> texels(size_t(width) * rows * 4, 0.0f);
  for (int i = 0; i < width; ++i)
    for (size_t k = 0; k < cases[i].size(); ++k)
      for (int c = 0; c < 4; ++c) texels[(k * width + i) * 4 + c] = cases[i][k][c];

  std::string main = run.prelude + "\n";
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

inline uint32_t FloatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

inline float BitsFloat(uint32_t u) {
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

struct Vec3 {
  float x, y, z;
};

inline Vec3 Normalize(Vec3 v) {
  const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return {v.x / l, v.y / l, v.z / l};
}

inline float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// d - 2 dot(n, d) n, as GLSL's reflect.
inline Vec3 Reflect(Vec3 d, Vec3 n) {
  const float k = 2 * Dot(n, d);
  return {d.x - k * n.x, d.y - k * n.y, d.z - k * n.z};
}

// The direction of the camera ray through uv of the screen, as the header's
// ScreenRayUV builds it.
inline Vec3 CameraRay(const Camera& c, float u, float v) {
  const float* f = c.frustum;
  float d[3];
  for (int i = 0; i < 3; ++i) {
    const float bottom = f[i] + (f[4 + i] - f[i]) * u;
    const float top = f[8 + i] + (f[12 + i] - f[8 + i]) * u;
    d[i] = bottom + (top - bottom) * v;
  }
  Vec3 w;
  float* out[3] = {&w.x, &w.y, &w.z};
  for (int r = 0; r < 3; ++r) *out[r] = d[0] * c.view[4 * r] + d[1] * c.view[4 * r + 1] + d[2] * c.view[4 * r + 2];
  return Normalize(w);
}
