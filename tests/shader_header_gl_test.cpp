// The common header's camera rays, utilities, colour conversions and
// texturing helpers, evaluated by the real GLSL in the headless context.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "shader_cases.h"

namespace {

const float E = std::tan(0.5f);
// H is the half-width on the same z = 1 plane for a 16:9 target, so rows 0 and 1 differ only in
// the sign of x.
const float H = 16.0f / 9.0f * E;

// uFrustum as the host builds it: rows bottom-left, bottom-right, top-left,
// top-right.
const float Frustum[16] = {-H, -E, 1, 0, H, -E, 1, 0, -H, E, 1, 0, H, E, 1, 0};

// Scales a vector to unit length so that expected directions can be compared with the unit ray
// directions the shader returns.
std::array<float, 3> Normalized(float x, float y, float z) {
  const float l = std::sqrt(x * x + y * y + z * z);
  return {x / l, y / l, z / l};
}

}  // namespace

// The expected direction of ScreenRayUV(u, v) is the corner blend (-H + 2Hu, -E + 2Ev, 1), turned
// by the camera rows and normalised. The expected origin is row 3 of uV.
TEST(CommonHeader, ScreenRayUVBlendsTheCornersAndTurnsThemByTheCameraRows) {
  // Case args: uv, then which: 0 direction, 1 origin, 2 ScreenRay() at this pixel.
  const std::string body =
      "Ray r = arg(0).z == 2.0 ? ScreenRay() : ScreenRayUV(arg(0).xy);\n"
      "outColor0 = vec4(arg(0).z == 1.0 ? r.origin : r.direction, 0.0);";
  // The cases are the centre, the four corners, an interior point, one origin query and one
  // ScreenRay() query. Each case fills one pixel column, so there are eight columns.
  const std::vector<CaseArgs> cases = {
      {{0.5f, 0.5f, 0, 0}}, {{0, 0, 0, 0}}, {{1, 1, 0, 0}}, {{1, 0, 0, 0}},
      {{0, 1, 0, 0}},       {{0.25f, 0.75f, 0, 0}}, {{0, 0, 1, 0}}, {{0, 0, 2, 0}}};
  // The ScreenRay() case reads its own pixel, so its expected uv is rebuilt from the column index
  // and this width.
  const int width = int(cases.size());

  // Without rotation the view-space corners come out unchanged (normalised).
  struct Camera {
    const char* name;
    // Rows 0 to 2 hold the rotation that Turn applies, and elements 12 to 14 hold the position the
    // shader reports as the ray origin.
    float view[16];
    // world direction of a view-space direction d: component r = dot(d, row r)
    std::array<float, 3> Turn(float x, float y, float z) const {
      return Normalized(x * view[0] + y * view[1] + z * view[2], x * view[4] + y * view[5] + z * view[6],
                        x * view[8] + y * view[9] + z * view[10]);
    }
  };
  const Camera cameras[] = {
      {"identity", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}},
      // A yaw of +pi/2: forward (0, 0, 1) looks along world +x.
      {"yaw", {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 1, 2, 3, 1}},
  };
  // Each camera gets its own run, because uV is set per program through the uniforms callback.
  for (const Camera& camera : cameras) {
    CaseRun run;
    run.fragments = {CommonHeader};
    run.body = body;
    // This captures camera by reference, which is valid only because the callback runs inside
    // EvaluateCases in the same iteration.
    run.uniforms = [&](GLuint program) {
      SetMatrix(program, "uFrustum", Frustum);
      SetMatrix(program, "uV", camera.view);
    };
    const std::vector<Pixel> out = EvaluateCases(run, cases);
    ASSERT_EQ(out.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
      // `which` holds only the exact values 0, 1 or 2, so the float comparisons below are exact.
      const float u = cases[i][0][0], v = cases[i][0][1], which = cases[i][0][2];
      std::array<float, 3> expected;
      if (which == 1) {
        // Both cameras share the translation row (1, 2, 3).
        expected = {1, 2, 3};
      } else {
        if (which == 2) {  // the pixel centre of column i in a width x 1 target
          // In the one-row target the pixel centres sit at half-texel offsets. For case 7 of 8, px
          // = 7.5 / 8 = 0.9375 and py = 0.5.
          const float px = (float(i) + 0.5f) / float(width), py = 0.5f;
          expected = camera.Turn(-H + 2 * H * px, -E + 2 * E * py, 1);
        } else {
          // For example, uv (0.25, 0.75) on the identity camera gives (-H/2, E/2, 1) before
          // normalising.
          expected = camera.Turn(-H + 2 * H * u, -E + 2 * E * v, 1);
        }
      }
      ExpectNear(out[i], {expected[0], expected[1], expected[2], 0}, 1e-6f,
                 std::string(camera.name) + " case " + std::to_string(i), 3);
    }
  }
}

TEST(CommonHeader, SmallUtilities) {
  const std::string body =
      "int c = int(arg(0).w);\n"
      "vec4 a = arg(0);\n"
      "if (c == 0) outColor0 = vec4(vmax(a.xy), vmax(a.xyz), vmax(vec4(a.xyz, 9.0)), vmin(a.xy));\n"
      "if (c == 1) outColor0 = vec4(vmin(a.xyz), sqr(a.x), cub(a.x), quad(a.x));\n"
      "if (c == 2) { vec2 p = a.xy; pR(p, a.z); outColor0 = vec4(p, TAU, PI); }\n"
      "if (c == 3) outColor0 = vec4(UvToSphere(a.xy), 0.0);\n"
      "if (c == 4) outColor0 = vec4(UvFromSphere(UvToSphere(a.xy)), sat(a.z), sat(-a.z));";
  const float pi = 3.14159265f;
  struct Case {
    Pixel arg;
    Pixel expected;
  };
  // Worked rows follow. For a = (3, -7, 5): vmax(xy) = 3, vmax(xyz) = 5, vmax with 9 gives 9, and
  // vmin(xy) = -7. For x = -2 the powers are 4, -8 and 16. For sat, 2 clamps to 1 and -2 clamps to
  // 0.
  const Case table[] = {
      {{3, -7, 5, 0}, {3, 5, 9, -7}},
      {{-2, 4, 1, 1}, {-2, 4, -8, 16}},
      {{1, 0, pi / 2, 2}, {0, -1, 2 * pi, pi}},  // a quarter turn clockwise
      {{3, 4, pi, 2}, {-3, -4, 2 * pi, pi}},
      {{0.7f, 0, 0, 3}, {0, 1, 0, 0}},  // v = 0 is the pole +y whatever u
      {{0.25f, 0.5f, 0, 3}, {0, 0, 1, 0}},
      {{0, 0.5f, 0, 3}, {1, 0, 0, 0}},
      {{0.3f, 0.4f, 2, 4}, {0.3f, 0.4f, 1, 0}},
      {{0.7f, 0.8f, 0.25f, 4}, {-0.3f, 0.8f, 0.25f, 0}},  // u comes back in [-0.5, 0.5]
  };
  std::vector<CaseArgs> cases;
  for (const Case& c : table) cases.push_back({c.arg});
  // This call only needs the fragments, body and cases, so it uses the short EvaluateCases form
  // without uniforms or textures.
  const std::vector<Pixel> out = EvaluateCases({CommonHeader}, body, cases);
  ASSERT_EQ(out.size(), cases.size());
  // acos on llvmpipe is an approximation good to about 5e-5.
  for (size_t i = 0; i < cases.size(); ++i) ExpectNear(out[i], table[i].expected, 1e-4f, "case " + std::to_string(i));
}

// Mixing toward an all-zero material at 0.25 leaves 0.75 of each field of a. The seventh
// constructor value, 11, comes back as metallicity 8.25, which shows the fields keep their order.
TEST(CommonHeader, MixMaterialBlendsEverySevenFieldsInOrder) {
  const std::string body =
      "Material a = Material(vec3(1, 2, 3), vec3(4, 5, 6), 7.0, 8.0, 9.0, 10.0, 11.0);\n"
      "Material b = Material(vec3(0), vec3(0), 0.0, 0.0, 0.0, 0.0, 0.0);\n"
      "Material m = MixMaterial(a, b, 0.25);\n"
      "int c = int(gl_FragCoord.x);\n"
      "if (c == 0) outColor0 = vec4(m.albedo, m.metallicity);\n"
      "if (c == 1) outColor0 = vec4(m.additive, 0.0);\n"
      "if (c == 2) outColor0 = vec4(m.specularity, m.roughness, m.reflectivity, m.blur);";
  // The three empty cases only make three columns. The body switches on gl_FragCoord.x, so column
  // c reports field group c.
  const std::vector<Pixel> out = EvaluateCases({CommonHeader}, body, {{}, {}, {}});
  ASSERT_EQ(out.size(), 3u);
  // Exact equality holds because 0.75 times these small integers is exactly representable.
  EXPECT_EQ(out[0], (Pixel{0.75f, 1.5f, 2.25f, 8.25f}));
  EXPECT_EQ(out[1], (Pixel{3, 3.75f, 4.5f, 0}));
  EXPECT_EQ(out[2], (Pixel{5.25f, 6, 6.75f, 7.5f}));
}

TEST(CommonHeader, HsvConversionsAndRoundTrips) {
  // arg(0) the colour, arg(1).x the function: 0 rgb2hsv, 1 hsv2rgb, 2 round
  // trip rgb -> hsv -> rgb, 3 and 4 the three-float overloads.
  const std::string body =
      "vec3 c = arg(0).rgb;\n"
      "int f = int(arg(1).x);\n"
      "vec3 r = f == 0 ? rgb2hsv(c) : f == 1 ? hsv2rgb(c) : f == 2 ? hsv2rgb(rgb2hsv(c))\n"
      "       : f == 3 ? rgb2hsv(c.r, c.g, c.b) : hsv2rgb(c.x, c.y, c.z);\n"
      "outColor0 = vec4(r, 0.0);";
  struct Case {
    const char* name;
    Pixel in;
    float function;
    Pixel expected;
  };
  // Worked rows follow. For blue-ish (0.2, 0.4, 0.8): max 0.8, delta 0.6, s = 0.75, h = (4 + (0.2
  // - 0.4) / 0.6) / 6 = 0.6111. For orange (2, 1, 0.5): h = (0.5 / 1.5) / 6 = 1/18, and v = 2
  // stays unclamped.
  const Case table[] = {
      {"black to hsv", {0, 0, 0, 0}, 0, {0, 0, 0, 0}},
      {"red to hsv", {1, 0, 0, 0}, 0, {0, 1, 1, 0}},
      {"green to hsv", {0, 1, 0, 0}, 0, {1.0f / 3, 1, 1, 0}},
      {"blue to hsv", {0, 0, 1, 0}, 0, {2.0f / 3, 1, 1, 0}},
      {"yellow (red and green tied) to hsv", {1, 1, 0, 0}, 0, {1.0f / 6, 1, 1, 0}},
      {"magenta (red and blue tied) to hsv", {1, 0, 1, 0}, 0, {5.0f / 6, 1, 1, 0}},
      {"grey to hsv", {0.5f, 0.5f, 0.5f, 0}, 0, {0, 0, 0.5f, 0}},
      {"blue-ish to hsv", {0.2f, 0.4f, 0.8f, 0}, 0, {0.6111111f, 0.75f, 0.8f, 0}},
      {"unbounded orange to hsv", {2, 1, 0.5f, 0}, 0, {1.0f / 18, 0.75f, 2, 0}},
      {"hue 0 to rgb", {0, 1, 1, 0}, 1, {1, 0, 0, 0}},
      {"hue 1 equals hue 0", {1, 1, 1, 0}, 1, {1, 0, 0, 0}},
      {"hue 1/3 to rgb", {1.0f / 3, 1, 1, 0}, 1, {0, 1, 0, 0}},
      {"hue 2/3 to rgb", {2.0f / 3, 1, 1, 0}, 1, {0, 0, 1, 0}},
      {"saturation 0 gives grey at the value", {0.37f, 0, 0.6f, 0}, 1, {0.6f, 0.6f, 0.6f, 0}},
      {"round trip blue-ish", {0.2f, 0.4f, 0.8f, 0}, 2, {0.2f, 0.4f, 0.8f, 0}},
      {"round trip unbounded", {2, 1, 0.5f, 0}, 2, {2, 1, 0.5f, 0}},
      {"round trip magenta", {1, 0, 1, 0}, 2, {1, 0, 1, 0}},
      {"round trip dark green", {0.05f, 0.3f, 0.1f, 0}, 2, {0.05f, 0.3f, 0.1f, 0}},
      {"round trip black", {0, 0, 0, 0}, 2, {0, 0, 0, 0}},
      {"rgb2hsv(r, g, b)", {0.2f, 0.4f, 0.8f, 0}, 3, {0.6111111f, 0.75f, 0.8f, 0}},
      {"hsv2rgb(h, s, v)", {2.0f / 3, 1, 1, 0}, 4, {0, 0, 1, 0}},
  };
  std::vector<CaseArgs> cases;
  // The function code is packed into the second argument, which the body reads as arg(1).x.
  for (const Case& c : table) cases.push_back({c.in, {c.function, 0, 0, 0}});
  const std::vector<Pixel> out = EvaluateCases({CommonHeader}, body, cases);
  ASSERT_EQ(out.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) ExpectNear(out[i], table[i].expected, 2e-6f, table[i].name, 3);
}

// projectTri keeps the axis pair of the largest |n| component and ignores its sign. projectTri2
// also negates a coordinate by sign. For (-2, 1, 0), x dominates, giving zy = (3, 2) and the
// mirrored form (-3, 2).
TEST(CommonHeader, ProjectTriChoosesThePlaneMostFacingTheNormalTiesToTheLaterPlane) {
  // p = (1, 2, 3); xy: projectTri, zw: projectTri2.
  const std::string body = "vec3 p = vec3(1, 2, 3); outColor0 = vec4(projectTri(p, arg(0).xyz), projectTri2(p, arg(0).xyz));";
  struct Case {
    const char* name;
    Pixel normal;
    Pixel expected;
  };
  const Case table[] = {
      {"+x", {1, 0, 0, 0}, {3, 2, 3, 2}},
      {"-x: zy, z mirrored", {-2, 1, 0, 0}, {3, 2, -3, 2}},
      {"+y", {0, 1, 0, 0}, {1, 3, 1, 3}},
      {"-y: xz, both mirrored", {0, -3, 1, 0}, {1, 3, -1, -3}},
      {"+z: xy, x mirrored", {0, 0, 1, 0}, {1, 2, -1, 2}},
      {"-z", {0.5f, 0, -0.6f, 0}, {1, 2, 1, 2}},
      {"x tied with y: xz", {1, 1, 0, 0}, {1, 3, 1, 3}},
      {"y tied with z: xy", {0, 1, 1, 0}, {1, 2, -1, 2}},
      {"x tied with z: xy", {1, 0, -1, 0}, {1, 2, 1, 2}},
      {"all tied: xy", {1, 1, 1, 0}, {1, 2, -1, 2}},
  };
  std::vector<CaseArgs> cases;
  for (const Case& c : table) cases.push_back({c.normal});
  const std::vector<Pixel> out = EvaluateCases({CommonHeader}, body, cases);
  ASSERT_EQ(out.size(), cases.size());
  // Exact equality holds because the results are only swizzles and negations of whole numbers.
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(out[i], table[i].expected) << table[i].name;
}

TEST(CommonHeader, TriplanarLookupsWeighThePlanesAndGiveZeroForTheZeroNormal) {
  // A 2 x 2 texture with one unit vector per texel; lookups at texel centres.
  const std::vector<float> texels = {1, 0, 0, 0, 0, 1, 0, 0,   // (0, 0), (1, 0)
                                     0, 0, 1, 0, 0, 0, 0, 1};  // (0, 1), (1, 1)
  // arg(0) the point, arg(1) the normal, arg(2).x the function (0 textureTri,
  // 1 textureTri with power arg(2).y, 2 textureTwo).
  CaseRun run;
  run.fragments = {CommonHeader};
  // Each texel holds a different unit vector, so each output channel shows the weight of the plane
  // whose lookup landed on that texel.
  run.textures = {MakeFloatTexture(2, 2, texels)};
  run.body =
      "vec3 p = arg(0).xyz, n = arg(1).xyz; int f = int(arg(2).x);\n"
      "outColor0 = f == 0 ? textureTri(uImages[1], p, n) : f == 1 ? textureTri(uImages[1], p, n, arg(2).y)\n"
      "          : textureTwo(uImages[1], p, n);";
  // Example: normal (1, 2, 1) has weights 0.25, 0.5, 0.25. The x weight goes to yz and channel 1,
  // the y weight to xz and channel 0, and the z weight to xy and channel 2, giving (0.5, 0.25,
  // 0.25).
  const Pixel tri = {0.25f, 0.75f, 0.25f, 0};  // yz -> texel (1, 0), xz -> (0, 0), xy -> (0, 1)
  // For textureTwo, normal (3, 0, -1) puts weight 0.75 on zy (channel 1) and 0.25 on xy (channel
  // 0). The y component never contributes.
  const Pixel two = {0.25f, 0.25f, 0.75f, 0};  // zy -> texel (1, 0), xy -> (0, 0); yz would be (0, 1)
  struct Case {
    const char* name;
    CaseArgs args;
    Pixel expected;
  };
  // With power 2, normal (1, 2, 0) weighs 1 and 4, which gives 0.2 and 0.8. A zero normal must
  // give zero rather than a 0/0 result.
  const Case table[] = {
      {"tri, zero normal", {tri, {0, 0, 0, 0}, {0, 0, 0, 0}}, {0, 0, 0, 0}},
      {"tri, x and y tied", {tri, {1, -1, 0, 0}, {0, 0, 0, 0}}, {0.5f, 0.5f, 0, 0}},
      {"tri, -z", {tri, {0, 0, -2, 0}, {0, 0, 0, 0}}, {0, 0, 1, 0}},
      {"tri, (1, 2, 1)", {tri, {1, 2, 1, 0}, {0, 0, 0, 0}}, {0.5f, 0.25f, 0.25f, 0}},
      {"tri power 2, (1, 2, 0)", {tri, {1, 2, 0, 0}, {1, 2, 0, 0}}, {0.8f, 0.2f, 0, 0}},
      {"tri power 2, zero normal", {tri, {0, 0, 0, 0}, {1, 2, 0, 0}}, {0, 0, 0, 0}},
      {"two, zero normal", {two, {0, 0, 0, 0}, {2, 0, 0, 0}}, {0, 0, 0, 0}},
      {"two, pure y gives nothing", {two, {0, 1, 0, 0}, {2, 0, 0, 0}}, {0, 0, 0, 0}},
      {"two, y ignored", {two, {1, 5, 1, 0}, {2, 0, 0, 0}}, {0.5f, 0.5f, 0, 0}},
      {"two, (3, 0, 1)", {two, {3, 0, -1, 0}, {2, 0, 0, 0}}, {0.25f, 0.75f, 0, 0}},
  };
  std::vector<CaseArgs> cases;
  for (const Case& c : table) cases.push_back(c.args);
  const std::vector<Pixel> out = EvaluateCases(run, cases);
  // The texture is freed before the assertions, because a failing ASSERT_EQ returns from the test
  // and would skip this cleanup.
  glDeleteTextures(1, run.textures.data());
  ASSERT_EQ(out.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) ExpectNear(out[i], table[i].expected, 1e-6f, table[i].name);
}
