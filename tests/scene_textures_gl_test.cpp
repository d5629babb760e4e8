// The two generated textures, by their real mains: the lens dirt's tint and
// layout, its per-cell spot lists against the sum of every spot, the noise
// texture's ranges and the seamless wrap of its alpha.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "graph/render_targets.h"
#include "scene_cases.h"

namespace {

constexpr int SpotListTarget = 18;
constexpr float ListOverflow = -2;  // the lens dirt's LIST_OVERFLOW

ShaderRun LensDirtRun(int width, int height, float buildSpotLists) {
  ShaderRun run;
  run.sources = {CommonHeader, NoiseLibrary, DistanceLibrary, LensDirtMain};
  run.width = width;
  run.height = height;
  run.uniforms = [buildSpotLists](GLuint program) { SetUniform(program, "uBuildSpotLists", buildSpotLists); };
  return run;
}

// The spot lists as their pass draws them, at the target's size.
ShaderOutput BuiltSpotLists() {
  const TargetExtent size = TargetSize(BuiltInProduction(), SpotListTarget, 0, 0);
  const ShaderOutput out = RunShader(LensDirtRun(size.width, size.height, 1));
  EXPECT_TRUE(out.linked) << out.log;
  return out;
}

// A list texture from a texel function.
GLuint SpotListTexture(const std::function<Pixel(int, int)>& texel) {
  const TargetExtent size = TargetSize(BuiltInProduction(), SpotListTarget, 0, 0);
  return MakeFloatTexture(size.width, size.height, Image(size.width, size.height, texel));
}

Pixel Overflowed(int, int) { return {ListOverflow, ListOverflow, ListOverflow, ListOverflow}; }

ShaderOutput DrawLensDirt(int width, int height, GLuint spotLists) {
  ShaderRun run = LensDirtRun(width, height, 0);
  run.inputs = {spotLists};
  return RunShader(run);
}

// Both passes, as the precalc frame runs them.
ShaderOutput LensDirt(int width, int height) {
  const ShaderOutput lists = BuiltSpotLists();
  const GLuint texture = SpotListTexture([&lists](int x, int y) { return lists.At(x, y); });
  const ShaderOutput out = DrawLensDirt(width, height, texture);
  glDeleteTextures(1, &texture);
  return out;
}

// The lens dirt's own main, renamed so that a test main can call its spot
// functions.
constexpr const char* RenameLensDirtMain = "#define main LensDirtImageMain\n";

ShaderOutput RunSpotFunctions(int width, int height, const char* testMain) {
  ShaderRun run;
  run.sources = {CommonHeader, NoiseLibrary, DistanceLibrary, RenameLensDirtMain, LensDirtMain, testMain};
  run.width = width;
  run.height = height;
  return RunShader(run);
}

// Per pixel, the spots whose cover there is not 0: all of them, the filled
// hexagons and the outlines.
constexpr const char* SpotKindsMain = R"glsl(
#undef main
void main()
{
    vec2 b = (2.0 * gl_FragCoord.xy - uResolution) / uResolution.y;
    vec3 counts = vec3(0.0);
    for (int n = 0; n < SPOT_COUNT; ++n)
    {
        Spot s = SpotAt(float(n));
        if (SpotCover(s, b) > 0.0) counts += vec3(1.0, s.hexagon && !s.outline ? 1.0 : 0.0, s.outline ? 1.0 : 0.0);
    }
    outColor0 = vec4(counts, 0.0);
}
)glsl";

// Spot x's largest cover on the circle of its reach, one point per degree,
// and its kind.
constexpr const char* CoverAtReachMain = R"glsl(
#undef main
void main()
{
    Spot s = SpotAt(floor(gl_FragCoord.x));
    float largest = 0.0;
    for (int degree = 0; degree < 360; ++degree)
    {
        float a = radians(float(degree));
        largest = max(largest, SpotCover(s, s.centre + SpotReach(s) * vec2(cos(a), sin(a))));
    }
    outColor0 = vec4(largest, s.hexagon ? 1.0 : 0.0, s.outline ? 1.0 : 0.0, 0.0);
}
)glsl";

}  // namespace

// No spot adds anything at its reach, the distance that decides which cells
// list it: not a disc, not a hexagon's corner, not an outline's outer edge.
TEST(LensDirt, NoSpotCoversAnythingAtItsReach) {
  constexpr int SpotCount = 1000;
  const ShaderOutput out = RunSpotFunctions(SpotCount, 1, CoverAtReachMain);
  ASSERT_TRUE(out.linked) << out.log;
  int kinds[2][2] = {};
  std::string covering;
  for (int i = 0; i < SpotCount; ++i) {
    const Pixel p = out.At(i, 0);
    ++kinds[p[1] != 0][p[2] != 0];
    if (p[0] == 0) continue;
    covering += " " + std::to_string(i) + (p[1] != 0 ? " (hexagon" : " (disc") + (p[2] != 0 ? " outline)" : ")");
  }
  EXPECT_EQ(covering, "") << "spots that cover something at their reach";
  const char* kindNames[2][2] = {{"discs", "disc outlines"}, {"hexagons", "hexagon outlines"}};
  for (int hexagon = 0; hexagon < 2; ++hexagon)
    for (int outline = 0; outline < 2; ++outline) EXPECT_GT(kinds[hexagon][outline], 0) << kindNames[hexagon][outline];
}

// Each pixel adds up only the spots listed for its grid cell, in increasing
// order, so it must get what adding up all thousand gives, on any screen: a
// wide one reaches past the grid's outer columns, a tall one has few columns.
// Lists where every other cell has overflowed mix both sums in one draw.
TEST(LensDirt, SpotListsGiveTheSumOfEverySpot) {
  struct Case {
    const char* name;
    int width, height;
  } cases[] = {{"16:9", 64, 36}, {"wide", 160, 8}, {"tall", 8, 64}, {"tiny", 3, 2}, {"one pixel", 1, 1}};
  const ShaderOutput built = BuiltSpotLists();
  ASSERT_TRUE(built.linked);
  constexpr int CellTexels = 4;  // LIST_SLOTS / 4
  const GLuint spotLists = SpotListTexture([&built](int x, int y) { return built.At(x, y); });
  const GLuint someOverflowed = SpotListTexture([&built](int x, int y) {
    return (x / CellTexels + y) % 2 ? Overflowed(x, y) : built.At(x, y);
  });
  const GLuint allOverflowed = SpotListTexture(Overflowed);
  int overlaps = 0, hexagons = 0, outlines = 0;
  for (const Case& c : cases) {
    const ShaderOutput full = DrawLensDirt(c.width, c.height, allOverflowed);
    const ShaderOutput kinds = RunSpotFunctions(c.width, c.height, SpotKindsMain);
    ASSERT_TRUE(full.linked && kinds.linked) << full.log << kinds.log;
    for (const auto& [lists, what] : {std::pair(spotLists, "spot lists"), std::pair(someOverflowed, "some overflowed")}) {
      const ShaderOutput listed = DrawLensDirt(c.width, c.height, lists);
      float worst = 0;
      std::string worstAt = "nowhere";
      for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
          for (int ch = 0; ch < 4; ++ch) {
            const float difference = std::abs(listed.At(x, y)[ch] - full.At(x, y)[ch]);
            if (difference <= worst) continue;
            worst = difference;
            worstAt = std::to_string(x) + ", " + std::to_string(y) + " channel " + std::to_string(ch);
          }
      EXPECT_LE(worst, 1e-5f) << what << ", " << c.name << " " << c.width << "x" << c.height << ", pixel " << worstAt;
    }
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        const Pixel k = kinds.At(x, y);
        overlaps += k[0] >= 2;
        hexagons += k[1] >= 1;
        outlines += k[2] >= 1;
      }
  }
  EXPECT_GT(overlaps, 0) << "pixels where spots overlap";
  EXPECT_GT(hexagons, 0) << "pixels inside a filled hexagon";
  EXPECT_GT(outlines, 0) << "pixels on an outline";
  const GLuint textures[] = {spotLists, someOverflowed, allOverflowed};
  glDeleteTextures(3, textures);
}

// Spot centres lie in [-2, 2) of height-normalised coordinates and no spot
// reaches past 1.1 x 0.223 from its centre, so a wide strip has bare ends:
// there rgb is the haze v^8 (alpha - 1) plus the faint blue tint.
TEST(LensDirt, BareGlassShowsTheTintOverTheHazeAndSpotsElsewhere) {
  constexpr int W = 40, H = 4;
  const ShaderOutput out = LensDirt(W, H);
  ASSERT_TRUE(out.linked) << out.log;
  int spotted = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const Pixel p = out.At(x, y);
      const float bx = (2.0f * x + 1 - W) / H;
      const float haze = p[3] - 1;
      EXPECT_GE(haze, 0.0f) << x << ", " << y;
      const Pixel overHaze = {p[0] - haze, p[1] - haze, p[2] - haze, 0};
      if (std::abs(bx) > 2.5f) {
        ExpectNear(overHaze, {0.01f, 0.005f, 0.03f, 0}, 2e-6f, "bare glass at " + std::to_string(x) + ", " + std::to_string(y));
      } else if (std::abs(overHaze[0] - 0.01f) > 1e-4f || std::abs(overHaze[2] - 0.03f) > 1e-4f) {
        ++spotted;
      }
    }
  EXPECT_GT(spotted, 0) << "spots cover part of the middle";
}

// A wider screen shows more of the same layout: with the same height, pixel
// x of a 16-wide image is pixel x + 4 of a 24-wide one.
TEST(LensDirt, LayoutIsFixedInHeightNormalisedCoordinates) {
  const ShaderOutput narrow = LensDirt(16, 8), wide = LensDirt(24, 8);
  ASSERT_TRUE(narrow.linked) << narrow.log;
  ASSERT_TRUE(wide.linked) << wide.log;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x)
      ExpectNear(narrow.At(x, y), wide.At(x + 4, y), 0, "pixel " + std::to_string(x) + ", " + std::to_string(y));
}

// Drawn twice as wide as its resolution says, the texture's second half is
// the pattern one period on: alpha repeats exactly (so the texel beyond the
// right edge continues into the left one), red does not.
TEST(NoiseTexture, AlphaWrapsSeamlesslyAndTheChannelsKeepTheirRanges) {
  ShaderRun run;
  run.sources = {CommonHeader, NoiseLibrary, DistanceLibrary, NoiseTextureMain};
  run.width = 2048;
  run.height = 2;
  run.uniforms = [](GLuint program) { SetUniform(program, "uResolution", 1024.0f, 1024.0f); };
  const ShaderOutput out = RunShader(run);
  ASSERT_TRUE(out.linked) << out.log;
  int redJumps = 0;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 1024; ++x) {
      const Pixel p = out.At(x, y), next = out.At(x + 1024, y);
      ASSERT_EQ(p[3], next[3]) << "alpha at texel " << x << ", " << y << " and one period on";
      redJumps += p[0] != next[0];
      for (int c = 0; c < 3; ++c) {
        EXPECT_GE(p[c], 0.0f) << "channel " << c << " at " << x;
        EXPECT_LT(p[c], 1.0f) << "channel " << c << " at " << x;
      }
      EXPECT_GE(p[3], 0.0f) << x;
      EXPECT_LE(p[3], 3.0f) << x;
    }
  EXPECT_GT(redJumps, 1000) << "red is not periodic";
}
