// The hash and noise library, evaluated by the real GLSL. Every overload is
// reachable through one dispatching main: a case names the function and gives
// its arguments, so expectations can be built from other calls' results.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "shader_cases.h"

namespace {

enum Fn {
  H4,
  H1Float, H1Vec2, H1Vec3, H1Vec4,
  H2Float, H2Vec2, H2Vec3, H2Vec4,
  H3Float, H3Vec2, H3Vec3, H3Vec4,
  H4Float, H4Vec2, H4Vec3,
  Noise1, Noise2, Noise3,
  TiledNoise1, TiledNoise2, TiledNoise3, TiledNoise2S, TiledNoise3S,
  Wrap2, Wrap3,
  TiledWorley3, TiledWorley3S, TiledWorley2, TiledWorley2S, Worley3, Worley2,
  Perlin1, Perlin2, Perlin3,
  TiledPerlin1, TiledPerlin2, TiledPerlin2S, TiledPerlin3, TiledPerlin3S,
  Billows2, Billows3, TiledBillows2, TiledBillows2S, TiledBillows3, TiledBillows3S,
  Voronoi,
};

// Case args: arg(0).x the function, arg(1) v, arg(2) s (a scalar s is s.x),
// arg(3) (o, n, f, w). Each program only holds the calls its cases use: the
// cellular noise and the octave sums are slow to compile on llvmpipe.
const char* const Prologue =
    "int fn = int(arg(0).x); vec4 v = arg(1), s = arg(2); float o = arg(3).x;\n"
    "int n = int(arg(3).y); float f = arg(3).z, w = arg(3).w;\n"
    "vec4 r = vec4(0.0);\n";
// One statement per Fn, in the enum's order.
const char* const Statements[] = {
    "r = h4(v);",
    "r.x = h1(v.x);",
    "r.x = h1(v.xy);",
    "r.x = h1(v.xyz);",
    "r.x = h1(v);",
    "r.xy = h2(v.x);",
    "r.xy = h2(v.xy);",
    "r.xy = h2(v.xyz);",
    "r.xy = h2(v);",
    "r.xyz = h3(v.x);",
    "r.xyz = h3(v.xy);",
    "r.xyz = h3(v.xyz);",
    "r.xyz = h3(v);",
    "r = h4(v.x);",
    "r = h4(v.xy);",
    "r = h4(v.xyz);",
    "r.x = snoise(v.x);",
    "r.x = snoise(v.xy);",
    "r.x = snoise(v.xyz);",
    "r.x = snoise(v.x, s.x, o);",
    "r.x = snoise(v.xy, s.xy, o);",
    "r.x = snoise(v.xyz, s.xyz, o);",
    "r.x = snoise(v.xy, s.x, o);",
    "r.x = snoise(v.xyz, s.x, o);",
    "r.xy = _wrap(v.xy, s.xy);",
    "r.xyz = _wrap(v.xyz, s.xyz);",
    "r = worley(v.xyz, s.xyz);",
    "r = worley(v.xyz, s.x);",
    "r.xyz = worley(v.xy, s.xy);",
    "r.xyz = worley(v.xy, s.x);",
    "r = worley(v.xyz);",
    "r.xyz = worley(v.xy);",
    "r.x = perlin(v.x, n, f, w);",
    "r.x = perlin(v.xy, n, f, w);",
    "r.x = perlin(v.xyz, n, f, w);",
    "r.x = perlin(v.x, s.x, n, f, w, o);",
    "r.x = perlin(v.xy, s.xy, n, f, w, o);",
    "r.x = perlin(v.xy, s.x, n, f, w, o);",
    "r.x = perlin(v.xyz, s.xyz, n, f, w, o);",
    "r.x = perlin(v.xyz, s.x, n, f, w, o);",
    "r.x = billows(v.xy, n, f, w);",
    "r.x = billows(v.xyz, n, f, w);",
    "r.x = billows(v.xy, s.xy, n, f, w);",
    "r.x = billows(v.xy, s.x, n, f, w);",
    "r.x = billows(v.xyz, s.xyz, n, f, w);",
    "r.x = billows(v.xyz, s.x, n, f, w);",
    "r = voronoiFast(v.xy);",
};

struct Call {
  Fn fn;
  Pixel v;
  Pixel s = {0, 0, 0, 0};
  Pixel params = {0, 0, 0, 0};  // o, n, f, w
};

std::vector<Pixel> Evaluate(const std::vector<Call>& calls) {
  std::vector<CaseArgs> cases;
  std::set<int> used;
  for (const Call& c : calls) {
    cases.push_back({{float(c.fn), 0, 0, 0}, c.v, c.s, c.params});
    used.insert(c.fn);
  }
  std::string body = Prologue;
  for (int fn : used) body += "if (fn == " + std::to_string(fn) + ") " + Statements[fn] + "\n";
  body += "outColor0 = r;";
  return EvaluateCases({CommonHeader, NoiseLibrary}, body, cases);
}

Pixel Splat(float x) { return {x, x, x, x}; }
Pixel Vec(float x, float y, float z = 0, float w = 0) { return {x, y, z, w}; }
float Smooth(float t) { return t * t * (3 - 2 * t); }
float Mix(float a, float b, float t) { return a + (b - a) * t; }
std::string Show(const Pixel& p) {
  return "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) + ", " +
         std::to_string(p[3]) + ")";
}

}  // namespace

TEST(NoiseHash, CoreValuesAndTheWholeNumberFirstSlot) {
  const std::vector<Call> calls = {
      {H4, Splat(0)},
      {H4, Splat(1)},
      {H4, Vec(1, 2, 1, 2)},
      {H4, Vec(2, 0.5f, 0.5f, 0.5f)},
      {H4, Vec(7, 0.5f, 0.5f, 0.5f)},
      {H4, Vec(0, 0.5f, 0.5f, 0.5f)},
      {H1Float, Splat(2)},
      {H1Float, Splat(3)},
  };
  const std::vector<Pixel> out = Evaluate(calls);
  ASSERT_EQ(out.size(), calls.size());
  EXPECT_EQ(out[0], Splat(0)) << "h4 of zero is exactly zero";
  ExpectNear(out[1], {0.167160f, 0.201218f, 0.910980f, 0.617081f}, 2e-5f, "h4(1, 1, 1, 1)");
  ExpectNear(out[2], {0.233490f, 0.331772f, 0.738602f, 0.369797f}, 2e-5f, "h4(1, 2, 1, 2)");
  // The first multiplier is 1031, so any whole first component hashes like 0.
  EXPECT_EQ(out[3], out[5]) << "first component 2 against 0";
  EXPECT_EQ(out[4], out[5]) << "first component 7 against 0";
  // ... yet whole-number inputs still vary through the other slots.
  EXPECT_NE(out[6][0], out[7][0]) << "h1(2) against h1(3)";
}

TEST(NoiseHash, OverloadsExpandToFourComponentsAndKeepTheFirstN) {
  const Pixel a = {3.7f, -12.25f, 100.5f, 0.125f};
  const Pixel asFloat = Splat(a[0]), asVec2 = {a[0], a[1], a[0], a[1]}, asVec3 = {a[0], a[1], a[2], a[0]};
  struct Case {
    Fn fn;
    Pixel expanded;
    int n;
  };
  const Case table[] = {
      {H1Float, asFloat, 1}, {H1Vec2, asVec2, 1}, {H1Vec3, asVec3, 1}, {H1Vec4, a, 1},
      {H2Float, asFloat, 2}, {H2Vec2, asVec2, 2}, {H2Vec3, asVec3, 2}, {H2Vec4, a, 2},
      {H3Float, asFloat, 3}, {H3Vec2, asVec2, 3}, {H3Vec3, asVec3, 3}, {H3Vec4, a, 3},
      {H4Float, asFloat, 4}, {H4Vec2, asVec2, 4}, {H4Vec3, asVec3, 4},
  };
  std::vector<Call> calls;
  for (const Case& c : table) {
    calls.push_back({c.fn, a});
    calls.push_back({H4, c.expanded});
  }
  // A sweep for the range: every component in [0, 1).
  for (int i = 0; i < 64; ++i) calls.push_back({H4, {i * 13.37f - 400, i * 0.71f, -i * 3.3f, i * i * 0.5f}});
  const std::vector<Pixel> out = Evaluate(calls);
  ASSERT_EQ(out.size(), calls.size());
  for (size_t i = 0; i < std::size(table); ++i) {
    const Pixel got = out[2 * i], core = out[2 * i + 1];
    for (int c = 0; c < 4; ++c)
      EXPECT_EQ(got[c], c < table[i].n ? core[c] : 0.0f) << "overload " << i << " component " << c;
  }
  for (size_t i = 2 * std::size(table); i < calls.size(); ++i)
    for (int c = 0; c < 4; ++c) {
      EXPECT_GE(out[i][c], 0.0f) << Show(calls[i].v);
      EXPECT_LT(out[i][c], 1.0f) << Show(calls[i].v);
    }
}

TEST(ValueNoise, InterpolatesTheHashWithTheSmoothstepCurveAlongXThenYThenZ) {
  // Plain noise at lattice points and inside cells, with the corner hashes
  // from the same run.
  const float k1[] = {-3, 0, 1, 7};
  const Pixel k2[] = {Vec(-2, 5), Vec(0, 0), Vec(3, 1)};
  const Pixel k3[] = {Vec(-2, 5, 1), Vec(0, 0, 0), Vec(4, -1, 9)};
  std::vector<Call> calls;
  for (float k : k1) {
    calls.push_back({Noise1, Splat(k)});
    calls.push_back({Noise1, Splat(k + 0.5f)});
    calls.push_back({Noise1, Splat(k + 0.25f)});
    calls.push_back({H1Float, Splat(k)});
    calls.push_back({H1Float, Splat(k + 1)});
  }
  for (const Pixel& k : k2) {
    calls.push_back({Noise2, k});
    calls.push_back({Noise2, Vec(k[0] + 0.25f, k[1] + 0.75f)});
    for (int c = 0; c < 4; ++c) calls.push_back({H1Vec2, Vec(k[0] + (c & 1), k[1] + (c >> 1))});
  }
  for (const Pixel& k : k3) {
    calls.push_back({Noise3, k});
    calls.push_back({Noise3, Vec(k[0] + 0.25f, k[1] + 0.5f, k[2] + 0.875f)});
    for (int c = 0; c < 8; ++c) calls.push_back({H1Vec3, Vec(k[0] + (c & 1), k[1] + ((c >> 1) & 1), k[2] + (c >> 2))});
  }
  const std::vector<Pixel> out = Evaluate(calls);
  ASSERT_EQ(out.size(), calls.size());
  size_t i = 0;
  for (float k : k1) {
    const float whole = out[i][0], half = out[i + 1][0], quarter = out[i + 2][0];
    const float a = out[i + 3][0], b = out[i + 4][0];
    EXPECT_EQ(whole, a) << "1D at " << k;
    EXPECT_NEAR(half, (a + b) / 2, 1e-7f) << "1D halfway after " << k;
    EXPECT_NEAR(quarter, Mix(a, b, Smooth(0.25f)), 1e-7f) << "1D a quarter after " << k;
    i += 5;
  }
  for (const Pixel& k : k2) {
    const float c00 = out[i + 2][0], c10 = out[i + 3][0], c01 = out[i + 4][0], c11 = out[i + 5][0];
    EXPECT_EQ(out[i][0], c00) << "2D at " << Show(k);
    const float tx = Smooth(0.25f), ty = Smooth(0.75f);
    EXPECT_NEAR(out[i + 1][0], Mix(Mix(c00, c10, tx), Mix(c01, c11, tx), ty), 1e-6f) << "2D inside " << Show(k);
    i += 6;
  }
  for (const Pixel& k : k3) {
    float c[8];
    for (int j = 0; j < 8; ++j) c[j] = out[i + 2 + j][0];
    EXPECT_EQ(out[i][0], c[0]) << "3D at " << Show(k);
    const float tx = Smooth(0.25f), ty = Smooth(0.5f), tz = Smooth(0.875f);
    const float z0 = Mix(Mix(c[0], c[1], tx), Mix(c[2], c[3], tx), ty);
    const float z1 = Mix(Mix(c[4], c[5], tx), Mix(c[6], c[7], tx), ty);
    EXPECT_NEAR(out[i + 1][0], Mix(z0, z1, tz), 1e-6f) << "3D inside " << Show(k);
    i += 10;
  }
  // The two values the rest of the demo leans on.
  const std::vector<Pixel> fixed = Evaluate({{Noise1, Splat(0)}, {Noise1, Splat(0.5f)}, {Noise2, Splat(0)}});
  ASSERT_EQ(fixed.size(), 3u);
  EXPECT_EQ(fixed[0][0], 0.0f);
  EXPECT_NEAR(fixed[1][0], 0.167160f / 2, 2e-5f);
  EXPECT_EQ(fixed[2][0], 0.0f);
}

TEST(ValueNoise, TiledFormsRepeatWithPeriodOneAndWrapTheirLattice) {
  std::vector<Call> calls;
  // Periodicity: v, v + 1 and v + s give the same value for whole s.
  struct Periodic {
    Fn fn;
    Pixel v;
    Pixel s;
    float o;
  };
  const Periodic periodic[] = {
      {TiledNoise1, Splat(0.3f), Splat(4), 0},
      {TiledNoise1, Splat(-0.4f), Splat(5), 2},
      {TiledNoise2, Vec(0.3f, 0.55f), Vec(4, 8), 0},
      {TiledNoise2S, Vec(0.8f, -0.2f), Splat(6), 1},
      {TiledNoise3, Vec(0.3f, 0.55f, 0.9f), Vec(4, 8, 2), 3},
      {TiledNoise3S, Vec(0.1f, 0.6f, -0.35f), Splat(3), 0},
  };
  for (const Periodic& p : periodic) {
    calls.push_back({p.fn, p.v, p.s, {p.o, 0, 0, 0}});
    calls.push_back({p.fn, {p.v[0] + 1, p.v[1] + 1, p.v[2] + 1, 0}, p.s, {p.o, 0, 0, 0}});
    calls.push_back({p.fn, {p.v[0] + p.s[0], p.v[1] + p.s[1], p.v[2] + p.s[2], 0}, p.s, {p.o, 0, 0, 0}});
    calls.push_back({p.fn, p.v, p.s, {p.o + 5, 0, 0, 0}});
  }
  // Inside the tile and with offset 0 the tiled noise is the plain noise of v s.
  const size_t interior = calls.size();
  calls.push_back({TiledNoise1, Splat(0.3125f), Splat(8)});
  calls.push_back({Noise1, Splat(2.5f)});
  calls.push_back({TiledNoise2, Vec(0.3125f, 0.40625f), Vec(8, 4)});
  calls.push_back({Noise2, Vec(2.5f, 1.625f)});
  calls.push_back({TiledNoise3, Vec(0.3125f, 0.40625f, 0.25f), Vec(8, 4, 2)});
  calls.push_back({Noise3, Vec(2.5f, 1.625f, 0.5f)});
  // In the last cell the far corner wraps to index 0; the offset is added after wrapping.
  const size_t border = calls.size();
  calls.push_back({TiledNoise1, Splat(7.5f / 8), Splat(8), {2, 0, 0, 0}});
  calls.push_back({H1Float, Splat(7 + 2)});
  calls.push_back({H1Float, Splat(0 + 2)});
  const std::vector<Pixel> out = Evaluate(calls);
  ASSERT_EQ(out.size(), calls.size());
  for (size_t p = 0; p < std::size(periodic); ++p) {
    const float base = out[4 * p][0];
    EXPECT_NEAR(out[4 * p + 1][0], base, 1e-5f) << "case " << p << ": v + 1";
    EXPECT_NEAR(out[4 * p + 2][0], base, 1e-5f) << "case " << p << ": v + s";
    EXPECT_GT(std::abs(out[4 * p + 3][0] - base), 1e-4f) << "case " << p << ": another offset, another pattern";
    EXPECT_GE(base, 0.0f);
    EXPECT_LT(base, 1.0f);
  }
  for (size_t i = interior; i < border; i += 2) EXPECT_EQ(out[i][0], out[i + 1][0]) << "interior case " << (i - interior) / 2;
  EXPECT_NEAR(out[border][0], (out[border + 1][0] + out[border + 2][0]) / 2, 1e-7f) << "wrapped last cell";
}

TEST(CellularNoise, WrapMovesIndicesIntoTheTile) {
  const std::vector<Call> calls = {
      {Wrap2, Vec(-1, 64), Vec(64, 64)},
      {Wrap2, Vec(5, 65), Vec(64, 64)},
      {Wrap3, Vec(-1, 64, 5), Vec(64, 64, 64)},
      {Wrap3, Vec(3, -1, 2), Vec(3, 4, 2)},
  };
  const std::vector<Pixel> out = Evaluate(calls);
  ASSERT_EQ(out.size(), calls.size());
  EXPECT_EQ(out[0], Vec(63, 0));
  EXPECT_EQ(out[1], Vec(5, 1));
  EXPECT_EQ(out[2], Vec(63, 0, 5));
  EXPECT_EQ(out[3], Vec(0, 3, 0));
}

TEST(CellularNoise, NearestFeatureDistanceCellAndTiling) {
  // Plain noise over a spread of points: the squared distance is bounded by
  // the own cell's diagonal, the cell is a neighbour of the point's cell, and
  // the distance is the one to that cell's feature point (cell + h(cell)).
  std::vector<Pixel> points3, points2;
  for (int i = 0; i < 40; ++i) {
    points3.push_back({i * 0.37f - 5, i * 0.61f - 3, i * -0.23f + 2, 0});
    points2.push_back({i * 0.29f - 4, i * -0.53f + 6, 0, 0});
  }
  std::vector<Call> calls;
  for (const Pixel& p : points3) calls.push_back({Worley3, p});
  for (const Pixel& p : points2) calls.push_back({Worley2, p});
  const std::vector<Pixel> first = Evaluate(calls);
  ASSERT_EQ(first.size(), calls.size());
  std::vector<Call> features;
  for (size_t i = 0; i < points3.size(); ++i) features.push_back({H3Vec3, Vec(first[i][1], first[i][2], first[i][3])});
  for (size_t i = 0; i < points2.size(); ++i) {
    const Pixel& r = first[points3.size() + i];
    features.push_back({H2Vec2, Vec(r[1], r[2])});
  }
  const std::vector<Pixel> h = Evaluate(features);
  ASSERT_EQ(h.size(), features.size());
  for (size_t i = 0; i < points3.size(); ++i) {
    const Pixel& r = first[i];
    const Pixel& p = points3[i];
    EXPECT_LE(r[0], 3.0f) << Show(p);
    float d = 0;
    for (int c = 0; c < 3; ++c) {
      EXPECT_LE(std::abs(r[c + 1] - std::floor(p[c])), 1.0f) << Show(p);
      d += (r[c + 1] + h[i][c] - p[c]) * (r[c + 1] + h[i][c] - p[c]);
    }
    EXPECT_NEAR(r[0], d, 1e-5f) << Show(p);
  }
  for (size_t i = 0; i < points2.size(); ++i) {
    const Pixel& r = first[points3.size() + i];
    const Pixel& p = points2[i];
    const Pixel& f = h[points3.size() + i];
    EXPECT_LE(r[0], 2.0f) << Show(p);
    float d = 0;
    for (int c = 0; c < 2; ++c) {
      EXPECT_LE(std::abs(r[c + 1] - std::floor(p[c])), 1.0f) << Show(p);
      d += (r[c + 1] + f[c] - p[c]) * (r[c + 1] + f[c] - p[c]);
    }
    EXPECT_NEAR(r[0], d, 1e-5f) << Show(p);
  }

  // Tiled: inside the tile (no wrapping needed) it is the plain noise of v s;
  // across the tile border it repeats with period 1, cells wrapped into [0, s).
  const std::vector<Call> tiled = {
      {TiledWorley3, Vec(0.375f, 0.5f, 0.3125f), Vec(8, 4, 8)},
      {Worley3, Vec(3, 2, 2.5f)},
      {TiledWorley2, Vec(0.375f, 0.5f), Vec(8, 4)},
      {Worley2, Vec(3, 2)},
      {TiledWorley3S, Vec(0.03f, 0.97f, 0.5f), Splat(4)},
      {TiledWorley3S, Vec(1.03f, 1.97f, 1.5f), Splat(4)},
      {TiledWorley2S, Vec(0.97f, 0.02f), Splat(5)},
      {TiledWorley2S, Vec(1.97f, 1.02f), Splat(5)},
      {TiledWorley3, Vec(0.03f, 0.97f, 0.5f), Vec(4, 4, 4)},
      {TiledWorley2, Vec(0.97f, 0.02f), Vec(5, 5)},
  };
  const std::vector<Pixel> t = Evaluate(tiled);
  ASSERT_EQ(t.size(), tiled.size());
  EXPECT_EQ(t[0], t[1]) << "tiled 3D inside the tile";
  EXPECT_EQ(t[2], t[3]) << "tiled 2D inside the tile";
  for (size_t i = 4; i < 8; i += 2) {
    EXPECT_NEAR(t[i][0], t[i + 1][0], 1e-5f) << "tiled case " << i << ": v + 1";
    for (int c = 1; c < 4; ++c) EXPECT_EQ(t[i][c], t[i + 1][c]) << "tiled case " << i << ": v + 1, cell";
  }
  for (int c = 1; c < 4; ++c) {
    EXPECT_GE(t[4][c], 0.0f);
    EXPECT_LT(t[4][c], 4.0f);
  }
  for (int c = 1; c < 3; ++c) {
    EXPECT_GE(t[6][c], 0.0f);
    EXPECT_LT(t[6][c], 5.0f);
  }
  EXPECT_EQ(t[8], t[4]) << "worley(v, float s) is worley(v, vec3(s))";
  EXPECT_EQ(t[9], t[6]) << "worley(v, float s) is worley(v, vec2(s))";
}

TEST(OctaveSums, PerlinIsTheWeightedMeanOfValueNoiseOctaves) {
  // o, n, f, w
  const Pixel one = {0, 1, 2, 0.5f}, two = {0, 2, 3, 0.5f};
  const Pixel v1 = Splat(1.3f), v2 = Vec(1.3f, -0.7f), v3 = Vec(1.3f, -0.7f, 2.2f);
  const std::vector<Call> calls = {
      // 0..9: plain sums against their value noise: one octave, then two with
      // frequency 3 and weight 0.5
      {Perlin1, v1, {}, one}, {Noise1, v1},
      {Perlin1, v1, {}, two}, {Noise1, Splat(3.9f)},
      {Perlin2, v2, {}, two}, {Noise2, v2}, {Noise2, Vec(3.9f, -2.1f)},
      {Perlin3, v3, {}, two}, {Noise3, v3}, {Noise3, Vec(3.9f, -2.1f, 6.6f)},
      // 10..18: tiled sums: the first octave is the tiled noise of mod(v, s);
      // the second doubles the tile size, not the input
      {TiledPerlin1, Splat(1.3f), Splat(4), {7, 2, 2, 1}},
      {TiledNoise1, Splat(0.3f), Splat(4), {7, 0, 0, 0}},
      {TiledNoise1, Splat(0.3f), Splat(8), {7, 0, 0, 0}},
      {TiledPerlin2, Vec(1.25f, 0.5f), Vec(4, 2), {1, 2, 2, 1}},
      {TiledNoise2, Vec(0.25f, 0.5f), Vec(4, 2), {1, 0, 0, 0}},
      {TiledNoise2, Vec(0.25f, 0.5f), Vec(8, 4), {1, 0, 0, 0}},
      {TiledPerlin3, Vec(0.25f, 0.5f, 0.75f), Vec(4, 2, 4), {1, 2, 2, 1}},
      {TiledNoise3, Vec(0.25f, 0.5f, 0.75f), Vec(4, 2, 4), {1, 0, 0, 0}},
      {TiledNoise3, Vec(0.25f, 0.5f, 0.75f), Vec(8, 4, 8), {1, 0, 0, 0}},
      // 19..22: the scalar tile sizes are the vector ones
      {TiledPerlin2S, Vec(0.3f, 0.6f), Splat(4), {2, 3, 2, 0.5f}},
      {TiledPerlin2, Vec(0.3f, 0.6f), Splat(4), {2, 3, 2, 0.5f}},
      {TiledPerlin3S, Vec(0.3f, 0.6f, 0.1f), Splat(4), {2, 3, 2, 0.5f}},
      {TiledPerlin3, Vec(0.3f, 0.6f, 0.1f), Splat(4), {2, 3, 2, 0.5f}},
      // 23..26: tiled sums repeat with period 1 in every octave
      {TiledPerlin2, Vec(0.3f, 0.6f), Vec(3, 5), {2, 4, 2, 0.5f}},
      {TiledPerlin2, Vec(1.3f, -0.4f), Vec(3, 5), {2, 4, 2, 0.5f}},
      {TiledPerlin3, Vec(0.3f, 0.6f, 0.9f), Vec(3, 5, 2), {2, 4, 2, 0.5f}},
      {TiledPerlin3, Vec(-0.7f, 1.6f, 0.9f), Vec(3, 5, 2), {2, 4, 2, 0.5f}},
  };
  const std::vector<Pixel> out = Evaluate(calls);
  ASSERT_EQ(out.size(), calls.size());
  auto x = [&](size_t i) { return out[i][0]; };
  EXPECT_EQ(x(0), x(1)) << "one octave is the noise";
  EXPECT_NEAR(x(2), (x(1) + 0.5f * x(3)) / 1.5f, 1e-6f) << "1D, two octaves";
  EXPECT_NEAR(x(4), (x(5) + 0.5f * x(6)) / 1.5f, 1e-6f) << "2D, two octaves";
  EXPECT_NEAR(x(7), (x(8) + 0.5f * x(9)) / 1.5f, 1e-6f) << "3D, two octaves";
  EXPECT_NEAR(x(10), (x(11) + x(12)) / 2, 1e-6f) << "tiled 1D";
  EXPECT_NEAR(x(13), (x(14) + x(15)) / 2, 1e-6f) << "tiled 2D";
  EXPECT_NEAR(x(16), (x(17) + x(18)) / 2, 1e-6f) << "tiled 3D";
  EXPECT_EQ(x(19), x(20)) << "scalar tile size, 2D";
  EXPECT_EQ(x(21), x(22)) << "scalar tile size, 3D";
  EXPECT_NEAR(x(23), x(24), 1e-5f) << "tiled 2D, period 1";
  EXPECT_NEAR(x(25), x(26), 1e-5f) << "tiled 3D, period 1";
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_GE(x(i), 0.0f) << "case " << i;
    EXPECT_LT(x(i), 1.0f) << "case " << i;
  }
}

TEST(OctaveSums, BillowsIsTheWeightedMeanOfCellularOctaves) {
  // Two equal octaves (weight 1) at double frequency, or double tile size.
  const Pixel even = {0, 2, 2, 1};
  const Pixel v2 = Vec(1.3f, -0.7f), v3 = Vec(1.3f, -0.7f, 2.2f);
  const std::vector<Call> flat = {
      {Billows2, v2, {}, even}, {Worley2, v2}, {Worley2, Vec(2.6f, -1.4f)},
      {TiledBillows2, Vec(3.3f, 0.6f), Vec(3, 5), even},
      {TiledWorley2, Vec(0.3f, 0.6f), Vec(3, 5)}, {TiledWorley2, Vec(0.3f, 0.6f), Vec(6, 10)},
      {TiledBillows2S, Vec(0.3f, 0.6f), Splat(4), {0, 3, 2, 0.5f}},
      {TiledBillows2, Vec(0.3f, 0.6f), Splat(4), {0, 3, 2, 0.5f}},
  };
  const std::vector<Pixel> a = Evaluate(flat);
  ASSERT_EQ(a.size(), flat.size());
  EXPECT_NEAR(a[0][0], (a[1][0] + a[2][0]) / 2, 1e-6f) << "2D";
  EXPECT_NEAR(a[3][0], (a[4][0] + a[5][0]) / 2, 1e-5f) << "tiled 2D, the input wrapped into the tile";
  EXPECT_EQ(a[6][0], a[7][0]) << "scalar tile size, 2D";

  const std::vector<Call> solid = {
      {Billows3, v3, {}, even}, {Worley3, v3}, {Worley3, Vec(2.6f, -1.4f, 4.4f)},
      // the 3D tiled form at a whole z samples the z = 0 slice
      {TiledBillows3S, Vec(0.3f, 0.6f, 1), Splat(4), {0, 3, 2, 0.5f}},
      {TiledBillows3S, Vec(0.3f, 0.6f, 0), Splat(4), {0, 3, 2, 0.5f}},
      {TiledBillows3, Vec(0.3f, 0.6f, 0), Splat(4), {0, 3, 2, 0.5f}},
  };
  const std::vector<Pixel> b = Evaluate(solid);
  ASSERT_EQ(b.size(), solid.size());
  EXPECT_NEAR(b[0][0], (b[1][0] + b[2][0]) / 2, 1e-6f) << "3D";
  EXPECT_NEAR(b[3][0], b[4][0], 1e-6f) << "tiled 3D at z = 1 and z = 0";
  EXPECT_EQ(b[4][0], b[5][0]) << "scalar tile size, 3D";
  for (const Pixel& p : a) EXPECT_GE(p[0], 0.0f);
  for (const Pixel& p : b) EXPECT_GE(p[0], 0.0f);
}

TEST(Voronoi, AgreesWithCellularNoiseAndMeasuresToTheBisector) {
  // At a spread of points voronoiFast finds the same nearest feature as the 2D
  // cellular noise (w holds the x component of the vector to it), and its
  // border distance is not negative.
  std::vector<Call> calls;
  for (int i = 0; i < 40; ++i) {
    const Pixel p = Vec(i * 0.29f - 4, i * -0.53f + 6);
    calls.push_back({Voronoi, p});
    calls.push_back({Worley2, p});
  }
  const std::vector<Pixel> out = Evaluate(calls);
  ASSERT_EQ(out.size(), calls.size());
  std::vector<Call> features;
  for (size_t i = 0; i < calls.size(); i += 2) features.push_back({H2Vec2, Vec(out[i][1], out[i][2])});
  const std::vector<Pixel> h = Evaluate(features);
  ASSERT_EQ(h.size(), features.size());
  for (size_t i = 0; i < calls.size(); i += 2) {
    const Pixel& v = out[i];
    const Pixel& w = out[i + 1];
    const Pixel& p = calls[i].v;
    EXPECT_GE(v[0], 0.0f) << Show(p);
    EXPECT_EQ(v[1], w[1]) << Show(p);
    EXPECT_EQ(v[2], w[2]) << Show(p);
    EXPECT_NEAR(v[3], v[1] + h[i / 2][0] - p[0], 1e-5f) << Show(p);
  }

  // At a feature point itself the border distance is half the distance to
  // the nearest other feature point: the feature of cell (5, 7) against its
  // eight neighbours' features.
  std::vector<Call> cells;
  for (int j = 0; j < 9; ++j) cells.push_back({H2Vec2, Vec(5 + j % 3 - 1, 7 + j / 3 - 1)});
  const std::vector<Pixel> f = Evaluate(cells);
  ASSERT_EQ(f.size(), cells.size());
  const float fx = 5 + f[4][0], fy = 7 + f[4][1];
  float nearest = 8;
  for (int j = 0; j < 9; ++j)
    if (j != 4)
      nearest = std::min(nearest, std::hypot(cells[j].v[0] + f[j][0] - fx, cells[j].v[1] + f[j][1] - fy));
  const std::vector<Pixel> at = Evaluate({{Voronoi, Vec(fx, fy)}});
  ASSERT_EQ(at.size(), 1u);
  EXPECT_NEAR(at[0][0], nearest / 2, 1e-5f);
  EXPECT_EQ(at[0][1], 5.0f);
  EXPECT_EQ(at[0][2], 7.0f);
  EXPECT_NEAR(at[0][3], 0.0f, 1e-5f);
}
