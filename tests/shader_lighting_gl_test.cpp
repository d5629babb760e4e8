// The header's lighting model and soft shadow, evaluated by the real GLSL.
// Each program supplies its own one-argument world field for Shadow.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "shader_cases.h"

namespace {

const float Pi = 3.14159265f;

// Test fields chosen per case through a global: 0 a ceiling at y = 2 (the
// field is the height below it), 1 a constant distance, 2 a wall across the x
// axis at x = fieldValue.
const char* const TestField =
    "int fieldKind = 0;\n"
    "float fieldValue = 0.0;\n"
    "float fField(vec3 p) { return fieldKind == 0 ? 2.0 - p.y : fieldKind == 1 ? fieldValue : fieldValue - p.x; }\n"
    // A shaded point at the origin seen along rayDir, with a plain material.
    "LightData Data(vec3 normal, vec3 rayDir, Material m) {\n"
    "  return LightData(Ray(-rayDir, rayDir), Hit(1.0, vec3(0.0), normal, vec4(0.0)), m);\n"
    "}\n";

}  // namespace

TEST(Lighting, LightCoreBlendsLambertAndGgx) {
  // arg(0): normal; arg(1): ray direction; arg(2): light direction, atten in w;
  // arg(3): albedo; arg(4): specularity, roughness, metallicity.
  const std::string body =
      "Material m = Material(arg(3).rgb, vec3(0.0), arg(4).x, arg(4).y, 0.0, 0.0, arg(4).z);\n"
      "LightData data = Data(arg(0).xyz, arg(1).xyz, m);\n"
      "outColor0 = vec4(_DirectionalLight(data, arg(2).xyz, vec3(1.0, 2.0, 3.0), arg(2).w), 0.0);";
  const float s60 = std::sqrt(3.0f) / 2;
  // Mirror directions about +y at 60 degrees: H = N, LdotH = 0.5, NdotL = NdotV = 0.5.
  // GGX with roughness 1: D = 1/pi, F = 0.5 + 0.5 * 0.5^4, vis = (4/3)^2.
  const float ggxRough = 0.5f * (1 / Pi) * (0.5f + 0.5f * 0.0625f) * (16.0f / 9);
  // Roughness 0 is raised to 0.001: at N = L = V, D = 1 / (pi * 1e-6), F = 0.5.
  const float ggxSmooth = 0.5f / (Pi * 1e-6f);
  const float r2 = std::sqrt(0.5f);
  struct Case {
    const char* name;
    CaseArgs args;
    Pixel expected;
    float tolerance;
  };
  const Case table[] = {
      {"pure diffuse: color x atten x albedo x NdotL",
       {{0, 1, 0, 0}, {0, -1, 0, 0}, {0, 2, 2, 0.5f}, {0.2f, 0.4f, 0.8f, 0}, {0, 0.5f, 0, 0}},
       {0.1f * r2, 0.4f * r2, 1.2f * r2, 0},
       1e-6f},
      {"diffuse, light behind the surface",
       {{0, 1, 0, 0}, {0, -1, 0, 0}, {0, -1, 1, 1}, {0.2f, 0.4f, 0.8f, 0}, {0, 0.5f, 0, 0}},
       {0, 0, 0, 0},
       0},
      {"specular, light behind the surface",
       {{0, 1, 0, 0}, {0, -1, 0, 0}, {0, -1, 1, 1}, {0.2f, 0.4f, 0.8f, 0}, {1, 0.5f, 0, 0}},
       {0, 0, 0, 0},
       0},
      {"specular, roughness 1: F0 0.5, fourth power, atten ignored",
       {{0, 1, 0, 0}, {s60, -0.5f, 0, 0}, {s60, 0.5f, 0, 0.25f}, {0.3f, 0.3f, 0.3f, 0}, {1, 1, 0, 0}},
       {ggxRough, 2 * ggxRough, 3 * ggxRough, 0},
       1e-5f},
      {"specular, metallic: tinted by the albedo",
       {{0, 1, 0, 0}, {s60, -0.5f, 0, 0}, {s60, 0.5f, 0, 1}, {0.5f, 1, 2, 0}, {1, 1, 1, 0}},
       {0.5f * ggxRough, 2 * ggxRough, 6 * ggxRough, 0},
       1e-5f},
      {"specular, roughness 0.5: atten reaches it by half",
       {{0, 1, 0, 0}, {0, -1, 0, 0}, {0, 1, 0, 0}, {1, 1, 1, 0}, {1, 0.5f, 0, 0}},
       // N = L = V: D = a2 / (pi a2^2) = 1 / (pi a2), F = 0.5, vis = 1; a2 = 0.25
       {0.5f * 0.5f / (Pi * 0.25f), 2 * 0.5f * 0.5f / (Pi * 0.25f), 3 * 0.5f * 0.5f / (Pi * 0.25f), 0},
       1e-5f},
  };
  std::vector<CaseArgs> cases;
  for (const Case& c : table) cases.push_back(c.args);
  // Roughness 0 separately: very bright, finite.
  cases.push_back({{0, 1, 0, 0}, {0, -1, 0, 0}, {0, 3, 0, 1}, {1, 1, 1, 0}, {1, 0, 0, 0}});
  const std::vector<Pixel> out = EvaluateCases({CommonHeader}, body, cases, TestField);
  ASSERT_EQ(out.size(), cases.size());
  for (size_t i = 0; i < std::size(table); ++i) ExpectNear(out[i], table[i].expected, table[i].tolerance, table[i].name, 3);
  const Pixel smooth = out.back();
  ASSERT_TRUE(IsFinite(smooth)) << "roughness 0";
  // (a2 - 1) + 1 rounds in 32 bits, so D comes out within a few percent of the ideal.
  EXPECT_NEAR(smooth[0], ggxSmooth, 0.05f * ggxSmooth) << "roughness 0";
  EXPECT_NEAR(smooth[2] / smooth[0], 3.0f, 1e-5f) << "roughness 0";
}

TEST(Lighting, AmbientAndRimLight) {
  // arg(0): normal; arg(1): ray direction; arg(2).x: 0 ambient, 1 rim with power 2.
  const std::string body =
      "Material m = Material(vec3(0.2, 0.4, 0.8), vec3(5.0), 0.25, 0.5, 0.0, 0.0, 0.0);\n"
      "LightData data = Data(arg(0).xyz, arg(1).xyz, m);\n"
      "vec3 color = vec3(1.0, 2.0, 3.0);\n"
      "outColor0 = vec4(arg(2).x == 0.0 ? AmbientLight(data, color) : RimLight(data, color, 2.0), 0.0);";
  const float s60 = std::sqrt(3.0f) / 2;
  struct Case {
    const char* name;
    CaseArgs args;
    Pixel expected;
  };
  const Case table[] = {
      {"ambient: albedo x color x (1 - specularity)", {{0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 0}}, {0.15f, 0.6f, 1.8f, 0}},
      {"rim, head-on", {{0, 0, -1, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}}, {0, 0, 0, 0}},
      {"rim, 60 degrees: 0.5^2", {{0, s60, -0.5f, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}}, {0.05f, 0.2f, 0.6f, 0}},
      {"rim, grazing", {{1, 0, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}}, {0.2f, 0.8f, 2.4f, 0}},
      {"rim, back face", {{0, 0, 1, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}}, {0.2f, 0.8f, 2.4f, 0}},
      {"rim, a normal a little past head-on", {{0, 0, -1.0000001f, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}}, {0, 0, 0, 0}},
  };
  std::vector<CaseArgs> cases;
  for (const Case& c : table) cases.push_back(c.args);
  const std::vector<Pixel> out = EvaluateCases({CommonHeader}, body, cases, TestField);
  ASSERT_EQ(out.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) ExpectNear(out[i], table[i].expected, 1e-6f, table[i].name, 3);
}

TEST(Lighting, ShadowBlocksOpensAndRunsOutOfBudget) {
  // arg(0): ray direction; arg(1): field kind, constant value; arg(2): shadow
  // settings (near, far, hardness, steps), or the defaults when steps is 0.
  const std::string body =
      "fieldKind = int(arg(1).x); fieldValue = arg(1).y;\n"
      "ShadowArgs s = arg(2).w == 0.0 ? shadowArgs() : ShadowArgs(arg(2).x, arg(2).y, arg(2).z, int(arg(2).w));\n"
      "outColor0 = vec4(Shadow(Ray(vec3(0.0), arg(0).xyz), s), s.near, s.far, s.hardness + float(s.steps));";
  const float r2 = std::sqrt(0.5f);
  struct Case {
    const char* name;
    CaseArgs args;
    float expected;
  };
  const Case table[] = {
      {"straight up into the ceiling", {{0, 1, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}, 0},
      {"slanted into the ceiling", {{r2, r2, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}, 0},
      {"open: passes far", {{1, 0, 0, 0}, {1, 1000, 0, 0}, {0, 0, 0, 0}}, 1},
      {"just under EPSILON blocks", {{1, 0, 0, 0}, {1, 0.0009f, 0, 0}, {0.1f, 100, 1, 1}}, 0},
      {"EPSILON itself does not", {{1, 0, 0, 0}, {1, 0.001f, 0, 0}, {0.1f, 100, 1, 1}}, 0.01f},
      // Samples at 0.1, 10.1 and 20.1: the third is past far and returns the
      // estimate of the first two, 10 / 10.1.
      {"far tested before the sample is used", {{1, 0, 0, 0}, {1, 10, 0, 0}, {0.1f, 15, 1, 32}}, 10 / 10.1f},
      // The second sample lies past far but on the wall at x = 20: blocked,
      // since the surface test comes before the far test.
      {"a surface just past far still blocks", {{1, 0, 0, 0}, {2, 20, 0, 0}, {0.1f, 15, 1, 32}}, 0},
      {"the wall seen from before far", {{1, 0, 0, 0}, {2, 20, 0, 0}, {0.1f, 25, 1, 32}}, 0},
      // Samples at 0.1, 0.15, 0.2, 0.25: estimate 0.05 / 0.25.
      {"budget of 4 runs out", {{1, 0, 0, 0}, {1, 0.05f, 0, 0}, {0.1f, 100, 1, 4}}, 0.2f},
      {"budget of 5 runs out", {{1, 0, 0, 0}, {1, 0.05f, 0, 0}, {0.1f, 100, 1, 5}}, 0.05f / 0.3f},
      {"hardness scales the estimate", {{1, 0, 0, 0}, {1, 0.05f, 0, 0}, {0.1f, 100, 2, 4}}, 0.4f},
  };
  std::vector<CaseArgs> cases;
  for (const Case& c : table) cases.push_back(c.args);
  const std::vector<Pixel> out = EvaluateCases({CommonHeader}, body, cases, TestField);
  ASSERT_EQ(out.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_NEAR(out[i][0], table[i].expected, 1e-6f) << table[i].name;
  // The defaults.
  EXPECT_EQ(out[0][1], 0.1f);
  EXPECT_EQ(out[0][2], 100.0f);
  EXPECT_EQ(out[0][3], 128.0f + 32.0f);
}

TEST(Lighting, PointAndShadowedLights) {
  // A white diffuse surface at the origin facing +y, seen from above. arg(0):
  // light position or direction; arg(1).x the function: 0 PointLight, 1 with
  // radius arg(1).y, 2 with radius and shadow, 3 shadowed DirectionalLight,
  // 4 unshadowed DirectionalLight; arg(1).z the field kind (0 ceiling, 1 open).
  const std::string body =
      "fieldKind = int(arg(1).z); fieldValue = 1000.0;\n"
      "Material m = Material(vec3(1.0), vec3(0.0), 0.0, 0.5, 0.0, 0.0, 0.0);\n"
      "LightData data = Data(vec3(0, 1, 0), vec3(0, -1, 0), m);\n"
      "vec3 l = arg(0).xyz, c = vec3(1.0); float r = arg(1).y; int f = int(arg(1).x);\n"
      "vec3 v = f == 0 ? PointLight(data, l, c) : f == 1 ? PointLight(data, l, c, r)\n"
      "       : f == 2 ? PointLight(data, l, c, r, shadowArgs()) : f == 3 ? DirectionalLight(data, l, c, shadowArgs())\n"
      "       : DirectionalLight(data, l, c);\n"
      "outColor0 = vec4(v, 0.0);";
  const float r2 = std::sqrt(0.5f);
  struct Case {
    const char* name;
    CaseArgs args;
    float expected;
  };
  const Case table[] = {
      {"inverse square at 2", {{0, 2, 0, 0}, {0, 0, 1, 0}}, 0.25f},
      {"inverse square at 4", {{0, 4, 0, 0}, {0, 0, 1, 0}}, 1 / 16.0f},
      {"inverse square, off axis at 5", {{3, 4, 0, 0}, {0, 0, 1, 0}}, 0.8f / 25},
      {"radius 0 is inverse square", {{0, 2, 0, 0}, {1, 0, 1, 0}}, 0.25f},
      {"radius 2 at 2: 1 / (1 + 1)^2", {{0, 2, 0, 0}, {1, 2, 1, 0}}, 0.25f},
      {"radius 1 at 4: 1 / 25", {{0, 4, 0, 0}, {1, 1, 1, 0}}, 1 / 25.0f},
      {"radius 1 at 0.5: near full strength", {{0, 0.5f, 0, 0}, {1, 1, 1, 0}}, 1 / 2.25f},
      {"radius 2 at 2, open", {{0, 2, 0, 0}, {2, 2, 1, 0}}, 0.25f},
      {"radius 2 at 2, under the ceiling", {{0, 2, 0, 0}, {2, 2, 0, 0}}, 0},
      {"directional, open", {{1, 1, 0, 0}, {3, 0, 1, 0}}, r2},
      {"directional, under the ceiling", {{1, 1, 0, 0}, {3, 0, 0, 0}}, 0},
      {"directional without shadow ignores the ceiling", {{1, 1, 0, 0}, {4, 0, 0, 0}}, r2},
  };
  std::vector<CaseArgs> cases;
  for (const Case& c : table) cases.push_back(c.args);
  const std::vector<Pixel> out = EvaluateCases({CommonHeader}, body, cases, TestField);
  ASSERT_EQ(out.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) ExpectNear(out[i], {table[i].expected, table[i].expected, table[i].expected, 0}, 1e-6f, table[i].name, 3);
}
