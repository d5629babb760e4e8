// The deferred scene passes run by their real mains: the G-buffer format with
// the packed normal, the reflection pass and its block layout, the composite
// and the copy. A test world stands in for the demo's worlds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "scene_cases.h"

namespace {

// Case i is pixel column i. arg(0): (kind, z of the plane); kind 0 a plane
// facing the camera, solid beyond, kind 1 open space. arg(1): the normal the
// world reports; arg(2): albedo and metallicity; arg(3): reflectivity, blur.
// uOpenSpace removes the plane (for reflected rays); FogColor shows the ray's
// direction, or its origin when uFogShowsOrigin is set, so that a reflected
// ray that escapes writes where it came from and where it went.
const char* const PassWorld = R"glsl(
uniform float uOpenSpace;
uniform float uFogShowsOrigin;
float fField(vec3 p, out vec4 m)
{
    m = vec4(p, 3.0);
    return arg(0).x == 0.0 && uOpenSpace == 0.0 ? arg(0).y - p.z : 1000.0;
}
vec3 Normal(Hit hit) { return arg(1).xyz; }
Material GetMaterial(Hit hit) { return Material(arg(2).rgb, vec3(0.0), 0.0, 0.0, arg(3).x, arg(3).y, arg(2).w); }
vec3 Lighting(LightData data) { return vec3(0.5); }
float FogRemap(float fog) { return fog * fog; }
vec3 FogColor(Ray ray, float fog) { return uFogShowsOrigin == 0.0 ? ray.direction : ray.origin; }
)glsl";

uint32_t NormalCode(float c) { return uint32_t(int32_t(c * 8191.5f + 8191.5f)) & 16383u; }

uint32_t PackedNormal(Vec3 n) { return NormalCode(n.x) << 15 | NormalCode(n.y) << 1 | (n.z < 0 ? 0u : 1u); }

Vec3 UnpackedNormal(uint32_t w) {
  const float x = float(w >> 15) / 8191.5f - 1, y = float((w >> 1) & 16383u) / 8191.5f - 1;
  const float s = (w & 1u) ? 1.0f : -1.0f;
  return Normalize({x, y, s * std::sqrt(std::clamp(1 - x * x - y * y, 0.0f, 1.0f))});
}

// What the G-buffer stores in the alpha of attachment 1 for W.
constexpr uint32_t StoreBit = 0x20000000u;

GLuint ArgTexture(const std::vector<CaseArgs>& cases) {
  const int rows = 4, width = int(cases.size());
  std::vector<float> texels(size_t(width) * rows * 4, 0.0f);
  for (int i = 0; i < width; ++i)
    for (size_t k = 0; k < cases[i].size(); ++k)
      for (int c = 0; c < 4; ++c) texels[(k * width + i) * 4 + c] = cases[i][k][c];
  return MakeFloatTexture(width, rows, texels);
}

GLuint ImageTexture(const ShaderOutput& out, int output) {
  return MakeFloatTexture(out.width, out.height, out.images[output]);
}

// The reflection pass of a world over the given G-buffer textures, in the
// test world's open space; `showsOrigin` makes the fog colour the ray's origin
// instead of its direction.
ShaderOutput RunReflection(const char* config, int width, int height, std::vector<GLuint> inputs,
                           const Camera& camera, float showsOrigin) {
  ShaderRun reflection;
  reflection.sources = {CommonHeader, config, CaseArgReader, PassWorld, TracerLibrary, ReflectionMain};
  reflection.width = width;
  reflection.height = height;
  reflection.inputs = std::move(inputs);
  reflection.uniforms = [&](GLuint program) {
    SendCamera(program, camera);
    SetUniform(program, "uOpenSpace", 1.0f);
    SetUniform(program, "uFogShowsOrigin", showsOrigin);
  };
  return RunShader(reflection);
}

}  // namespace

// Normals chosen for the packing: X codes 0 and below 256 (whose raw words are
// denormal floats), 16383, z exactly 0 and negative. One column is a miss.
TEST(ScenePasses, GBufferStoresColourPointPackedNormalAndTintAndTheReflectionPassReadsThem) {
  struct Case {
    const char* name;
    Vec3 normal;
    Pixel material;  // albedo, metallicity
    Pixel reflect;   // reflectivity, blur
  };
  const Case table[] = {
      {"a miss", {0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"n = -x: X code 0, z = 0", {-1, 0, 0}, {0.5f, 0.25f, 1, 0}, {1, 0.5f, 0, 0}},
      {"n.x = -0.99989: X code 0, z < 0", Normalize({-0.999f, 0.02f, -0.04f}), {0.5f, 0.25f, 1, 1}, {0.5f, 1, 0, 0}},
      {"n.x = -0.97: X code 245", {-0.97f, 0.0f, -0.24310492f}, {1, 1, 1, 0.5f}, {0.25f, 0.75f, 0, 0}},
      {"n.x = -0.9995, n.y > 0: X code 4", Normalize({-0.9995f, 0.0316f, 0.0001f}), {2, 1, 0.5f, 0}, {1, 0, 0, 0}},
      {"n = +x: X code 16383, z = 0", {1, 0, 0}, {0.5f, 0.25f, 1, 0}, {1, 0.5f, 0, 0}},
      {"z = 0 counts as positive", {0.6f, -0.8f, 0}, {0.5f, 0.25f, 1, 0}, {1, 0.5f, 0, 0}},
      {"n = -z", {0, 0, -1}, {0.5f, 0.25f, 1, 0}, {1, 0.5f, 0, 0}},
      {"slanted", {0.48f, 0.6f, -0.64f}, {0.5f, 0.25f, 1, 0}, {1, 0.5f, 0, 0}},
  };
  const int width = int(std::size(table));
  std::vector<CaseArgs> cases;
  for (const Case& c : table) {
    // Each code must be exact or sit clearly inside its step, or a fused
    // multiply-add could round it into the neighbouring step.
    for (float v : {c.normal.x, c.normal.y}) {
      const double code = double(v) * 8191.5 + 8191.5, off = std::abs(code - std::round(code));
      ASSERT_TRUE(off == 0 || off > 1e-3) << c.name;
    }
    cases.push_back({{&c == table ? 1.0f : 0.0f, 5, 0, 0}, {c.normal.x, c.normal.y, c.normal.z, 0}, c.material, c.reflect});
  }
  // Eight rows keep the pixel footprint realistic; row 0 is checked.
  const int height = 8;
  const float origin[3] = {0, 0, 0}, angles[3] = {0, 0, 0};
  const Camera camera = MakeCamera(origin, angles, width, height);
  const GLuint args = ArgTexture(cases);

  ShaderRun gbuffer;
  gbuffer.sources = {CommonHeader, WorldCConfig, CaseArgReader, PassWorld, TracerLibrary, GBufferMain};
  gbuffer.width = width;
  gbuffer.height = height;
  gbuffer.outputs = 3;
  gbuffer.inputs = {args};
  gbuffer.uniforms = [&](GLuint program) { SendCamera(program, camera); };
  const ShaderOutput g = RunShader(gbuffer);
  ASSERT_TRUE(g.linked) << g.log;

  for (int i = 0; i < width; ++i) {
    const Case& c = table[i];
    const Pixel colour = g.At(i, 0, 0), point = g.At(i, 0, 1), tint = g.At(i, 0, 2);
    const Vec3 ray = CameraRay(camera, (i + 0.5f) / width, 0.5f / height);
    const uint32_t stored = FloatBits(point[3]);
    EXPECT_NE(stored & 0x7F800000u, 0u) << c.name << ": the stored normal is no denormal";
    EXPECT_EQ(stored, PackedNormal(c.normal) | StoreBit) << c.name << ": the bits of the stored normal";
    if (i == 0) {
      ExpectNear(colour, {ray.x, ray.y, ray.z, 100}, 1e-6f, "a miss: (FogColor(ray, 1), FAR)");
      ExpectNear(point, {0, 0, 0, point[3]}, 0, "a miss: the zero point", 3);
      EXPECT_EQ(stored, (8191u << 15 | 8191u << 1 | 1u) | StoreBit) << "a miss: the packed zero normal";
      ExpectNear(tint, {0, 0, 0, 0}, 0, "a miss: zero tint and blur");
      continue;
    }
    const float t = colour[3];
    EXPECT_GT(t, 0.0f) << c.name;
    EXPECT_LT(t, 100.0f) << c.name;
    ExpectNear(point, {ray.x * t, ray.y * t, ray.z * t, point[3]}, 1e-5f, std::string(c.name) + ": the hit point", 3);
    Pixel expected = {0, 0, 0, c.reflect[1]};
    const float albedo[3] = {c.material[0], c.material[1], c.material[2]};
    for (int k = 0; k < 3; ++k) expected[k] = (1 + (albedo[k] - 1) * c.material[3]) * c.reflect[0];
    ExpectNear(tint, expected, 1e-6f, std::string(c.name) + ": mix(1, albedo, metallicity) x reflectivity, blur");
  }

  // The stored normal read back the way the reflection pass reads it.
  const GLuint positions = ImageTexture(g, 1), tints = ImageTexture(g, 2);
  ShaderRun decode;
  decode.sources = {CommonHeader, WorldCConfig, CaseArgReader, PassWorld, TracerLibrary,
                    "void main() {\n"
                    "  uint w = LoadNormal(texelFetch(uImages[1], ivec2(gl_FragCoord.xy), 0).w);\n"
                    "  outColor0 = vec4(float(w >> 15), float((w >> 1) & 16383u), float(w & 1u), float(w >> 29));\n"
                    "}\n"};
  decode.width = width;
  decode.height = height;
  decode.inputs = {args, positions};
  const ShaderOutput words = RunShader(decode);
  ASSERT_TRUE(words.linked) << words.log;
  for (int i = 0; i < width; ++i) {
    const uint32_t w = i == 0 ? PackedNormal({0, 0, 0}) : PackedNormal(table[i].normal);
    ExpectNear(words.At(i, 0), {float(w >> 15), float((w >> 1) & 16383u), float(w & 1u), 0}, 0,
               std::string(table[i].name) + ": X, Y, sign and the zero top bits");
  }

  // The reflection pass (F = 1): each computed pixel reflects its camera ray
  // about the decoded normal and, escaping into open space, shows that
  // direction (then its origin, the G-buffer's hit point) times the tint.
  for (float showsOrigin : {0.0f, 1.0f}) {
    const ShaderOutput r = RunReflection(WorldCConfig, width, height, {args, positions, tints}, camera, showsOrigin);
    ASSERT_TRUE(r.linked) << r.log;
    for (int i = 0; i < width; ++i) {
      const std::string name = std::string(table[i].name) + (showsOrigin != 0 ? ", origin" : ", direction");
      const Pixel tint = g.At(i, 0, 2), point = g.At(i, 0, 1);
      if (i == 0) {
        ExpectNear(r.At(i, 0), {0, 0, 0, 0}, 0, name + ": zero tint, no trace");
        continue;
      }
      const Vec3 d = Reflect(CameraRay(camera, (i + 0.5f) / width, 0.5f / height), UnpackedNormal(PackedNormal(table[i].normal)));
      const Vec3 shown = showsOrigin != 0 ? Vec3{point[0], point[1], point[2]} : d;
      ExpectNear(r.At(i, 0), {shown.x * tint[0], shown.y * tint[1], shown.z * tint[2], tint[3]}, 2e-6f, name);
      // The decoded normal itself: x and y at most one step below the input's.
      const Vec3 n = UnpackedNormal(PackedNormal(table[i].normal));
      EXPECT_NEAR(n.x, table[i].normal.x, 1.5f / 8191.5f) << name;
      EXPECT_NEAR(n.y, table[i].normal.y, 1.5f / 8191.5f) << name;
      EXPECT_EQ(n.z < 0, table[i].normal.z < 0) << name;
    }
  }
  GLuint textures[] = {args, positions, tints};
  glDeleteTextures(3, textures);
}

// F = 4 on a 10 x 6 screen: the block fc.x < 2.5, fc.y < 1.5 (columns 0 to
// 2, rows 0 and 1) is computed from G-buffer pixel 4 fc; the ray runs through
// the centre of the 4 x 4 block. A zero tint skips the trace, a zero tint
// with a blur traces and keeps the blur.
TEST(ScenePasses, ReflectionWithFactorFourComputesTheLowerLeftBlockFromItsCornerPixels) {
  constexpr int W = 10, H = 6;
  const Vec3 normal = Normalize({0.3f, 0.4f, -0.5f});
  const uint32_t stored = PackedNormal(normal) | StoreBit;
  auto tintAt = [](int x, int y) -> Pixel {
    if (x == 4 && y == 0) return {0, 0, 0, 0};
    if (x == 8 && y == 4) return {0, 0, 0, 0.5f};
    return {1 + 0.1f * x, 2 - 0.1f * y, 0.5f, float(x + 16 * y)};
  };
  std::vector<float> tints, positions;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      for (float c : tintAt(x, y)) tints.push_back(c);
      for (float c : {float(x), float(y), 7.0f, BitsFloat(stored)}) positions.push_back(c);
    }
  const GLuint tintTexture = MakeFloatTexture(W, H, tints), positionTexture = MakeFloatTexture(W, H, positions);
  const float origin[3] = {1, 2, 3}, angles[3] = {0.2f, 0.3f, 0};
  const Camera camera = MakeCamera(origin, angles, W, H);
  for (float showsOrigin : {0.0f, 1.0f}) {
    const ShaderOutput r =
        RunReflection(WorldAConfig, W, H, {tintTexture, positionTexture, tintTexture}, camera, showsOrigin);
    ASSERT_TRUE(r.linked) << r.log;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const std::string name = "pixel " + std::to_string(x) + ", " + std::to_string(y) + (showsOrigin != 0 ? ", origin" : "");
        Pixel expected = {0, 0, 0, 0};
        if (x < 3 && y < 2) {
          const Pixel tint = tintAt(4 * x, 4 * y);
          const Vec3 d = Reflect(CameraRay(camera, (x + 0.5f) / (W / 4.0f), (y + 0.5f) / (H / 4.0f)), UnpackedNormal(PackedNormal(normal)));
          const Vec3 shown = showsOrigin != 0 ? Vec3{float(4 * x), float(4 * y), 7} : d;
          if (tint[0] != 0 || tint[3] != 0) expected = {shown.x * tint[0], shown.y * tint[1], shown.z * tint[2], tint[3]};
        }
        ExpectNear(r.At(x, y), expected, 2e-6f, name);
      }
  }
  GLuint textures[] = {tintTexture, positionTexture};
  glDeleteTextures(2, textures);
}

// The composite on an 8 x 8 screen: the reflection image is read bilinearly
// at the pixel's lower-left corner over F, with the clamp's black border, and
// faded by FogRemap (the square here) of the camera ray's distance over FAR.
TEST(ScenePasses, CompositeAddsTheStretchedReflectionFadedByTheCameraRaysFog) {
  constexpr int N = 8;
  auto reflectionAt = [](int x, int y) -> Pixel { return {1.0f + x + 8.0f * y, 0.5f * x, 0.25f * y, 9}; };
  auto sceneAt = [](int x, int y) -> Pixel {
    // Distances from below 0 to beyond FAR (200 in World A, 100 in World C).
    return {0.1f * x, 0.2f, 0.3f * y, -20.0f + 30.0f * float((x + y) % 9)};
  };
  std::vector<float> scene, reflection;
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      for (float c : sceneAt(x, y)) scene.push_back(c);
      for (float c : reflectionAt(x, y)) reflection.push_back(c);
    }
  const GLuint sceneTexture = MakeFloatTexture(N, N, scene), reflectionTexture = MakeFloatTexture(N, N, reflection);
  // Bilinear filtering at texel coordinate (u, v), outside texels black.
  auto sample = [&](float u, float v) {
    Pixel sum = {0, 0, 0, 0};
    const float fu = u - 0.5f, fv = v - 0.5f;
    const int x0 = int(std::floor(fu)), y0 = int(std::floor(fv));
    const float a = fu - x0, b = fv - y0;
    for (int dy = 0; dy < 2; ++dy)
      for (int dx = 0; dx < 2; ++dx) {
        const int x = x0 + dx, y = y0 + dy;
        if (x < 0 || y < 0 || x >= N || y >= N) continue;
        const float w = (dx ? a : 1 - a) * (dy ? b : 1 - b);
        const Pixel p = reflectionAt(x, y);
        for (int c = 0; c < 4; ++c) sum[c] += w * p[c];
      }
    return sum;
  };
  struct World {
    const char* config;
    int factor;
    float far;
  };
  for (const World& world : {World{WorldAConfig, 4, 200}, World{WorldCConfig, 1, 100}}) {
    ShaderRun composite;
    composite.sources = {CommonHeader, world.config, CaseArgReader, PassWorld, ReflectionCompositeMain};
    composite.width = N;
    composite.height = N;
    composite.inputs = {sceneTexture, reflectionTexture};
    const ShaderOutput out = RunShader(composite);
    ASSERT_TRUE(out.linked) << out.log;
    for (int y = 0; y < N; ++y)
      for (int x = 0; x < N; ++x) {
        const Pixel c = sceneAt(x, y);
        const Pixel r = sample(float(x) / world.factor, float(y) / world.factor);
        const float fog = std::clamp(c[3] / world.far, 0.0f, 1.0f);
        const float keep = 1 - fog * fog;
        const Pixel expected = {c[0] + r[0] * keep, c[1] + r[1] * keep, c[2] + r[2] * keep, c[3]};
        ExpectNear(out.At(x, y), expected, 1e-4f,
                   "F " + std::to_string(world.factor) + ", pixel " + std::to_string(x) + ", " + std::to_string(y));
      }
  }
  GLuint textures[] = {sceneTexture, reflectionTexture};
  glDeleteTextures(2, textures);
}

TEST(ScenePasses, CopyTakesEveryTexelWithItsDistance) {
  std::vector<float> image;
  for (int i = 0; i < 6; ++i)
    for (float c : {float(i), -2.5f * i, 1e6f, 100.0f + i}) image.push_back(c);
  const GLuint texture = MakeFloatTexture(3, 2, image);
  ShaderRun copy;
  copy.sources = {CommonHeader, WorldAConfig, NoiseLibrary, DistanceLibrary, DoorObject, CopyMain};
  copy.width = 3;
  copy.height = 2;
  copy.inputs = {texture};
  const ShaderOutput out = RunShader(copy);
  ASSERT_TRUE(out.linked) << out.log;
  EXPECT_EQ(out.images[0], image);
  glDeleteTextures(1, &texture);
}
