// Helpers for the scene-rendering GL tests: a camera as the demo builds it,
// and a few small float utilities. Case tables run through shader_cases.h; a
// test world that reads its arguments comes before the tracer, so such tests
// list CaseArgReader among the fragments:
//
//   CaseRun run;
//   run.fragments = {CommonHeader, WorldCConfig, CaseArgReader, MyTestWorld, TracerLibrary};
//   run.prelude = "";  // the tracer brings the one-argument field
//   run.body = "Hit h = Trace(...); outColor0 = vec4(h.totalDistance);";
//   std::vector<std::vector<Pixel>> out = EvaluateCaseOutputs(run, cases);  // [output][case]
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
