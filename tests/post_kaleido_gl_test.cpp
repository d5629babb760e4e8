// Kaleidoscope and cell jitter (programs 17 and 21: the header, a world
// configuration, the noise and distance libraries, the door and KaleidoMain).
// The input is a coordinate image: each texel holds its own centre in
// normalised coordinates in rg, so with bilinear filtering every output
// pixel shows where it sampled the input. Alpha holds a linear function of
// the same position, which must move with the colour.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>

#include "gl_harness.h"

namespace {

constexpr float Pi = 3.14159265f;

std::vector<const char*> Program(const char* config) {
  return {CommonHeader, config, NoiseLibrary, DistanceLibrary, DoorObject, KaleidoMain};
}

float Distance(float u, float v) { return 3 * u + 5 * v + 1; }

GLuint CoordinateImage(int w, int h) {
  std::vector<float> rgba;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float u = (float(x) + 0.5f) / float(w), v = (float(y) + 0.5f) / float(h);
      for (float c : {u, v, 0.0f, Distance(u, v)}) rgba.push_back(c);
    }
  return MakeFloatTexture(w, h, rgba);
}

struct Settings {
  std::optional<float> kaleido, jitter;  // unset: the program's initialiser
  float seconds = 0;
  const char* config = WorldCConfig;
};

ShaderOutput RunKaleido(const Settings& s, int w, int h) {
  ShaderRun run;
  run.sources = Program(s.config);
  run.width = w;
  run.height = h;
  run.inputs = {CoordinateImage(w, h)};
  run.uniforms = [s](GLuint program) {
    SetUniform(program, "uSeconds", s.seconds);
    if (s.kaleido) SetUniform(program, "uKaleido", *s.kaleido);
    if (s.jitter) SetUniform(program, "uJitterCells", *s.jitter);
  };
  return RunShader(run);
}

// Where pixel (x, y) sampled the input, checking that alpha came along.
struct Sampled {
  float u, v;
};
Sampled SampledAt(const ShaderOutput& out, int x, int y) {
  const Pixel p = out.At(x, y);
  EXPECT_NEAR(p[3], Distance(p[0], p[1]), 1e-4f) << "alpha moves with the colour at pixel " << x << ", " << y;
  return {p[0], p[1]};
}

float Centre(int x, int size) { return (float(x) + 0.5f) / float(size); }

// The fold goes through an arctangent, a cosine and a sine: it places the
// point to about 1e-5 of the screen.
constexpr float Fold = 1e-4f;

TEST(PostKaleido, WithBothEffectsOffEveryPixelReadsItsOwnTexel) {
  const int w = 64, h = 32;
  for (const char* config : {WorldBConfig, WorldCConfig}) {
    for (const Settings& s : {Settings{{}, {}, 2.5f, config}, Settings{0.0f, 0.0f, 17.0f, config}}) {
      const ShaderOutput out = RunKaleido(s, w, h);
      ASSERT_TRUE(out.linked) << out.log;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const float u = Centre(x, w), v = Centre(y, h);
          ASSERT_EQ(out.At(x, y), (Pixel{u, v, 0, Distance(u, v)}))
              << (config == WorldBConfig ? "World B" : "World C") << (s.kaleido ? "" : ", initialisers")
              << ", pixel " << x << ", " << y;
        }
    }
  }
}

TEST(PostKaleido, FewerThanOneSectorLeavesThePictureInPlace) {
  const int w = 45, h = 27;
  for (float n : {0.25f, 0.5f, 0.999f}) {
    const ShaderOutput out = RunKaleido({n, 0.0f}, w, h);
    ASSERT_TRUE(out.linked) << out.log;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const Sampled s = SampledAt(out, x, y);
        EXPECT_NEAR(s.u, Centre(x, w), Fold) << "n " << n << ", pixel " << x << ", " << y;
        EXPECT_NEAR(s.v, Centre(y, h), Fold) << "n " << n << ", pixel " << x << ", " << y;
      }
  }
}

// Eight sectors on a square 65 x 65 image, whose centre pixel sits exactly
// on the screen centre. Positions below are in the fold's units: the screen
// spans -1 .. 1 on both axes.
TEST(PostKaleido, EightSectorsShowTheUpwardWedgeAtTheSameDistanceFromTheCentre) {
  const int size = 65, c = 32;
  const ShaderOutput out = RunKaleido({8.0f, 0.0f}, size, size);
  ASSERT_TRUE(out.linked) << out.log;
  auto clip = [&](int x) { return 2 * Centre(x, size) - 1; };
  for (int k = 1; k <= 28; k += 3) {
    Sampled s = SampledAt(out, c, c + k);
    EXPECT_NEAR(s.u, Centre(c, size), Fold) << "straight above by " << k << " reads itself";
    EXPECT_NEAR(s.v, Centre(c + k, size), Fold) << "straight above by " << k << " reads itself";
    s = SampledAt(out, c + k, c);
    EXPECT_NEAR(s.u, Centre(c, size), Fold) << "straight right by " << k << " reads straight above";
    EXPECT_NEAR(s.v, Centre(c + k, size), Fold) << "straight right by " << k << " reads straight above";
  }
  // The pixel 4 right and 7 up lies 29.74 degrees from +y: it reads the
  // point 45 - 29.74 degrees from +y at the same distance.
  {
    const float x = clip(c + 4), y = clip(c + 7);
    const float r = std::hypot(x, y), angle = std::atan2(x, y);
    const Sampled s = SampledAt(out, c + 4, c + 7);
    EXPECT_NEAR(2 * s.u - 1, r * std::sin(Pi / 4 - angle), Fold);
    EXPECT_NEAR(2 * s.v - 1, r * std::cos(Pi / 4 - angle), Fold);
  }
  // Every pixel within the image's inscribed circle reads a point at its own
  // distance from the centre, inside the wedge of half-angle pi/8 around +y.
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float r = std::hypot(clip(x), clip(y));
      if (r > 0.95f) continue;
      const Sampled s = SampledAt(out, x, y);
      const float sx = 2 * s.u - 1, sy = 2 * s.v - 1;
      EXPECT_NEAR(std::hypot(sx, sy), r, 1e-4f) << "pixel " << x << ", " << y;
      if (r > 0.05f) {
        EXPECT_LE(std::fabs(std::atan2(sx, sy)), Pi / 8 + 1e-3f) << "pixel " << x << ", " << y;
      }
    }
}

// Cell jitter at its largest production amplitude on a 160 x 90 screen:
// cells of 9 x 9 pixels (10 rows, 17.8 columns), each sliding along the
// diagonal by up to 0.05 x 0.335 of the screen.
TEST(PostKaleido, JitterMovesEachCellAsAWholeAlongTheDiagonal) {
  const int w = 160, h = 90;
  const float amplitude = 0.335f, largest = 0.05f * amplitude;
  for (float seconds : {0.0f, 3.71f, 101.26f}) {
    const ShaderOutput out = RunKaleido({0.0f, amplitude, seconds}, w, h);
    ASSERT_TRUE(out.linked) << out.log;
    std::map<std::pair<int, int>, float> cellOffset;
    // Pixels within 4 of the border may read through the clamped edge.
    for (int y = 4; y < h - 4; ++y)
      for (int x = 4; x < w - 4; ++x) {
        const Sampled s = SampledAt(out, x, y);
        const float du = s.u - Centre(x, w), dv = s.v - Centre(y, h);
        const std::string at = "seconds " + std::to_string(seconds) + ", pixel " + std::to_string(x) + ", " +
                               std::to_string(y);
        ASSERT_NEAR(du, dv, 1e-5f) << at << ": along the diagonal";
        ASSERT_LE(std::fabs(du), largest + 1e-5f) << at;
        const std::pair<int, int> cell = {x / 9, y / 9};
        const auto [it, first] = cellOffset.emplace(cell, du);
        if (!first) {
          ASSERT_NEAR(du, it->second, 1e-5f) << at << ": the whole cell moves together";
        }
      }
    int differing = 0, pairs = 0;
    for (const auto& [cell, offset] : cellOffset) {
      const auto right = cellOffset.find({cell.first + 1, cell.second});
      if (right == cellOffset.end()) continue;
      ++pairs;
      if (std::fabs(right->second - offset) > 1e-4f) ++differing;
    }
    EXPECT_GT(differing, pairs * 3 / 4) << "seconds " << seconds << ": neighbouring cells move independently";
  }
}

// Jitter acts first, the fold then folds the displaced point. Pixel (100, 45)
// of a 161 x 91 screen lies on the +x axis at 0.248 from the centre; moved by
// o (in uv) it sits in the sector around +x, which turns it a quarter turn,
// so it reads (0.5 - o, 0.5 + 0.124 + o). Folding first and then moving
// would read (0.5 + o, ...).
TEST(PostKaleido, TheFoldActsOnTheJitteredPosition) {
  const int w = 161, h = 91, x = 100, y = 45;
  const float seconds = 3.71f;
  const ShaderOutput jittered = RunKaleido({0.0f, 0.335f, seconds}, w, h);
  ASSERT_TRUE(jittered.linked) << jittered.log;
  const float o = SampledAt(jittered, x, y).u - Centre(x, w);
  ASSERT_GT(std::fabs(o), 1e-3f) << "choose a time at which this cell moves";

  const ShaderOutput folded = RunKaleido({8.0f, 0.335f, seconds}, w, h);
  ASSERT_TRUE(folded.linked) << folded.log;
  const Sampled s = SampledAt(folded, x, y);
  EXPECT_NEAR(s.u, 0.5f - o, Fold);
  EXPECT_NEAR(s.v, 0.5f + (Centre(x, w) - 0.5f) + o, Fold);
}

}  // namespace
