// The sphere tracer and TraceAndShade of TracerLibrary, run by the real GLSL
// against a small test world whose field each case picks from its arguments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "scene_cases.h"

namespace {

// arg(0): field kind and parameter; kinds:
//   0  the plane z = param, solid beyond it, exact distance
//   1  the same plane at half the distance (a bound, as many fields are)
//   2  the constant param: open space
//   3  a ball of radius param around the origin
// arg(3).xyz: the normal the world reports. The material id is (sample, 7),
// so a hit's id tells where the field was last evaluated.
const char* const TestWorld = R"glsl(
float fField(vec3 p, out vec4 m)
{
    m = vec4(p, 7.0);
    int kind = int(arg(0).x);
    float param = arg(0).y;
    if (kind == 0) return param - p.z;
    if (kind == 1) return 0.5 * (param - p.z);
    if (kind == 2) return param;
    return length(p) - param;
}
vec3 Normal(Hit hit) { return arg(3).xyz; }
// The albedo shows the normal that GetMaterial was given.
Material GetMaterial(Hit hit) { return Material(abs(hit.normal), vec3(0.1, 0.2, 0.4), 0.0, 0.0, 0.75, 0.25, 0.5); }
vec3 Lighting(LightData data) { return vec3(0.3, 0.6, 0.9); }
float FogRemap(float fog) { return fog * fog; }
vec3 FogColor(Ray ray, float fog) { return vec3(fog, 0.5, ray.direction.y); }
)glsl";

// With a target one pixel high, pixelRadius = (F2.y - F0.y) / sqrt(2).
std::function<void(GLuint)> PixelRadius(float radius) {
  return [radius](GLuint program) {
    float frustum[16] = {};
    frustum[9] = radius * std::sqrt(2.0f);
    SetMatrix(program, "uFrustum", frustum);
  };
}

const char* const TraceBody =
    "Hit h = Trace(Ray(vec3(0.0), normalize(arg(1).xyz)), arg(2).x, arg(2).y, int(arg(2).z));\n"
    "outColor0 = vec4(h.totalDistance, h.materialId.zw, length(h.normal));\n"
    "outColor1 = h.materialId.w == 0.0 ? vec4(h.point, h.materialId.x) : vec4(h.point - h.totalDistance * normalize(arg(1).xyz), 0.0);";

struct TraceCase {
  const char* name;
  CaseArgs args;  // field; ray direction; (near, far, steps)
  float t;        // expected hit distance
  float idZ;      // z of the material id: where the field was last evaluated
  bool hit;
};

void ExpectTraces(const std::vector<TraceCase>& table, const std::vector<std::vector<Pixel>>& out, float tolerance) {
  for (size_t i = 0; i < table.size(); ++i) {
    const TraceCase& c = table[i];
    const Pixel& a = out[0][i];
    const Pixel& b = out[1][i];
    EXPECT_NEAR(a[0], c.t, tolerance) << c.name << ": distance";
    EXPECT_EQ(a[3], 0.0f) << c.name << ": Trace leaves the normal zero";
    if (c.hit) {
      EXPECT_NEAR(a[1], c.idZ, tolerance) << c.name << ": material id of the last evaluation";
      EXPECT_EQ(a[2], 7.0f) << c.name << ": material id";
      ExpectNear(b, {0, 0, 0, 0}, 1e-5f * std::max(1.0f, std::abs(c.t)), std::string(c.name) + ": point on the ray at t");
    } else {
      ExpectNear(a, {c.t, 0, 0, 0}, 0, std::string(c.name) + ": a miss is (far, zeros)");
      ExpectNear(b, {0, 0, 0, 0}, 0, std::string(c.name) + ": a miss has the zero point and id");
    }
  }
}

// Both forms of the march: the material at every step, and the material
// once after it (MATERIAL_AFTER_MARCH), which must find the same hits.
void RunTraceCases(const std::vector<TraceCase>& table, float pixelRadius, float tolerance) {
  for (const char* form : {"", "#define MATERIAL_AFTER_MARCH\n"}) {
    SCOPED_TRACE(*form ? "the material after the march" : "the material at every step");
    CaseRun run;
    run.prelude = "";  // the tracer brings the one-argument field
    run.fragments = {CommonHeader, WorldAConfig, form, CaseArgReader, TestWorld, TracerLibrary};
    run.body = TraceBody;
    run.outputs = 2;
    run.uniforms = PixelRadius(pixelRadius);
    std::vector<CaseArgs> cases;
    for (const TraceCase& c : table) cases.push_back(c.args);
    const auto out = EvaluateCaseOutputs(run, cases);
    ASSERT_EQ(out.size(), 2u);
    ExpectTraces(table, out, tolerance);
  }
}

}  // namespace

// A zero pixel radius makes every step exact arithmetic (and the footprint
// test can never pass, so each ray runs to its budget or past far).
TEST(Tracer, StepsBackOnceAndEndsAtItsBudgetOrBeyondFar) {
  const float far32 = 1.6f + 1.6f;  // two relaxed unit steps, bit for bit
  const std::vector<TraceCase> table = {
      {"open space: a miss", {{2, 50, 0, 0}, {0, 0, 1, 0}, {0, 100, 400, 0}}, 100, 0, false},
      // Field 6 at t = 0: step 9.6. Field 1.2 there: 1.2 + 6 < 9.6, a failure:
      // step back by 0.6 x 9.6 to 3.84 and go on without relaxation.
      {"budget 1: one relaxed step", {{1, 12, 0, 0}, {0, 0, 1, 0}, {0, 100, 1, 0}}, 9.6f, 0, true},
      {"budget 2: the step back", {{1, 12, 0, 0}, {0, 0, 1, 0}, {0, 100, 2, 0}}, 3.84f, 9.6f, true},
      {"budget 3: unrelaxed from there", {{1, 12, 0, 0}, {0, 0, 1, 0}, {0, 100, 3, 0}}, 7.92f, 3.84f, true},
      {"budget 4: unrelaxed still", {{1, 12, 0, 0}, {0, 0, 1, 0}, {0, 100, 4, 0}}, 9.96f, 7.92f, true},
      {"ending exactly at far is a hit", {{2, 1, 0, 0}, {0, 0, 1, 0}, {0, far32, 2, 0}}, far32, 1.6f, true},
      {"one step past far is a miss", {{2, 1, 0, 0}, {0, 0, 1, 0}, {0, far32, 3, 0}}, far32, 0, false},
      // The relaxed first step jumps from 0 to 126.72, past far; the spheres
      // there still touch (47.52 + 79.2 is not less than the step), so no step
      // back comes, the loop ends on t > far, and the plane is missed.
      {"a relaxed step past far misses a surface before far", {{0, 79.2f, 0, 0}, {0, 0, 1, 0}, {0, 100, 400, 0}}, 100, 0, false},
      {"near counts in the distance", {{2, 1, 0, 0}, {0, 0, 1, 0}, {5, 100, 1, 0}}, 6.6f, 5, true},
      // Inside a ball of radius 5: the first step is negative and the march
      // settles on the far side behind the origin, a hit at a negative t.
      {"starting inside a solid", {{3, 5, 0, 0}, {0, 0, 1, 0}, {0, 100, 400, 0}}, -5, -5, true},
  };
  RunTraceCases(table, 0.0f, 1e-4f);
}

TEST(Tracer, StopsInsideThePixelConeExceptOnAFailedRelaxation) {
  // Pixel radius 0.2: on the plane at half distance the relaxed step lands at
  // 9.6 with |1.2 - 1.92| inside the cone, but that iteration is the
  // relaxation failure, so it steps back to 3.84, then to 7.152, where
  // |2.424 - 1.4304| < 1.4304 stops it.
  const std::vector<TraceCase> table = {
      {"no footprint stop on the failing iteration", {{1, 12, 0, 0}, {0, 0, 1, 0}, {0, 100, 400, 0}}, 7.152f, 7.152f, true},
      // A ball of radius 5 met head-on from inside: t stays negative, the
      // footprint test cannot pass and the budget ends the march.
      {"inside a solid the cone never stops it", {{3, 5, 0, 0}, {0, 0, 1, 0}, {0, 100, 400, 0}}, -5 / 1.2f, -5 / 1.2f, true},
  };
  RunTraceCases(table, 0.2f, 2e-4f);

  // An exact plane at 12: wherever the march stops, the field there lies
  // strictly between 0 and twice the footprint radius.
  CaseRun run;
  run.prelude = "";  // the tracer brings the one-argument field
  run.fragments = {CommonHeader, WorldCConfig, CaseArgReader, TestWorld, TracerLibrary};
  run.body = TraceBody;
  run.outputs = 2;
  const float radii[] = {0.2f, 0.01f, 0.001f};
  for (float radius : radii) {
    run.uniforms = PixelRadius(radius);
    const auto out = EvaluateCaseOutputs(run, {{{0, 12, 0, 0}, {0, 0, 1, 0}, {0, 100, 400, 0}}});
    ASSERT_EQ(out.size(), 2u);
    const float t = out[0][0][0];
    EXPECT_GT(12 - t, 0.0f) << "pixel radius " << radius;
    EXPECT_LT(12 - t, 2 * t * radius * 1.0001f) << "pixel radius " << radius;
  }
}

TEST(Tracer, TraceAndShadeFogsOccludesAndSkipsFullFog) {
  // arg(1): ray direction; arg(2).x: near; arg(3): the world's normal.
  CaseRun run;
  run.prelude = "";  // the tracer brings the one-argument field
  run.fragments = {CommonHeader, WorldCConfig, CaseArgReader, TestWorld, TracerLibrary};
  run.body =
      "LightData d = TraceAndShade(Ray(vec3(0.0), normalize(arg(1).xyz)), arg(2).x);\n"
      "outColor1 = vec4(d.hit.normal, d.hit.totalDistance);\n"
      "outColor2 = vec4(d.material.albedo.xy, d.material.reflectivity, length(d.hit.point));";
  run.outputs = 3;
  run.uniforms = PixelRadius(0.001f);
  const Pixel up = {0, 0.6f, 0.8f, 0};
  struct Case {
    const char* name;
    CaseArgs args;
    bool miss;
  };
  const Case table[] = {
      {"a miss: pure fog colour, nothing shaded", {{2, 50, 0, 0}, up, {0, 0, 0, 0}, {0, 0, -1, 0}}, true},
      {"facing the ray: every tap open, ao 1", {{0, 12, 0, 0}, up, {0, 0, 0, 0}, {0, 0, -1, 0}}, false},
      {"near 50: the distance still counts from the origin", {{0, 60, 0, 0}, up, {50, 0, 0, 0}, {0, 0, -1, 0}}, false},
      // The half-distance plane keeps the relaxed steps short of far.
      {"a hit in fog 0.98 is fully shaded", {{1, 79.2f, 0, 0}, up, {0, 0, 0, 0}, {0, 0, -1, 0}}, false},
      {"normal into the solid: first tap closed, ao 0", {{0, 12, 0, 0}, up, {0, 0, 0, 0}, {0, 0, 1, 0}}, false},
      {"normal along the surface: taps at the hit's own distance", {{0, 12, 0, 0}, up, {0, 0, 0, 0}, {1, 0, 0, 0}}, false},
      {"half-distance field: every tap half open", {{1, 12, 0, 0}, up, {0, 0, 0, 0}, {0, 0, -1, 0}}, false},
  };
  std::vector<CaseArgs> cases;
  for (const Case& c : table) cases.push_back(c.args);
  const auto out = EvaluateCaseOutputs(run, cases);
  ASSERT_EQ(out.size(), 3u);
  const float aoDistances[] = {0.05f, 0.2f, 0.5f, 1.5f, 3.0f};
  const float aoWeights[] = {1.0f, 0.5f, 0.3f, 0.2f, 0.1f};
  for (size_t i = 0; i < std::size(table); ++i) {
    const Case& c = table[i];
    const Pixel& colour = out[0][i];
    const Pixel& hit = out[1][i];
    const Pixel& material = out[2][i];
    if (c.miss) {
      ExpectNear(colour, {1, 0.5f, 0.6f, 100}, 1e-6f, std::string(c.name) + ": (FogColor(ray, 1), FAR)");
      ExpectNear(hit, {0, 0, 0, 100}, 0, std::string(c.name) + ": zero normal");
      ExpectNear(material, {0, 0, 0, 0}, 0, std::string(c.name) + ": zero material and point");
      continue;
    }
    const float t = colour[3];
    const float planeZ = c.args[0][1];
    const float scale = c.args[0][0] == 0 ? 1.0f : 0.5f;
    EXPECT_GT(scale * (planeZ - 0.8f * t), 0.0f) << c.name << ": stopped before the plane";
    EXPECT_LT(scale * (planeZ - 0.8f * t), 2 * t * 0.001f * 1.001f) << c.name << ": within the pixel cone";
    EXPECT_EQ(hit[3], t) << c.name;
    ExpectNear(hit, {c.args[3][0], c.args[3][1], c.args[3][2], t}, 0, std::string(c.name) + ": the world's normal", 3);
    ExpectNear(material, {std::abs(c.args[3][0]), std::abs(c.args[3][1]), 0.75f, t}, 1e-4f,
               std::string(c.name) + ": GetMaterial sees the normal; the point lies at t");
    // Tap k samples the field at the hit point moved by d_k along the normal.
    float ao = 1;
    for (int k = 0; k < 5; ++k) {
      const float field = scale * (planeZ - (0.8f * t + c.args[3][2] * aoDistances[k]));
      ao *= 1 - aoWeights[k] * (1 - std::clamp(field / aoDistances[k], 0.0f, 1.0f));
    }
    const float fog = (t / 100) * (t / 100);
    const float lighting[3] = {0.3f, 0.6f, 0.9f}, additive[3] = {0.1f, 0.2f, 0.4f}, fogColour[3] = {fog, 0.5f, 0.6f};
    Pixel expected = {0, 0, 0, t};
    for (int k = 0; k < 3; ++k) expected[k] = (1 - fog) * (ao * lighting[k] + additive[k]) + fog * fogColour[k];
    ExpectNear(colour, expected, 1e-4f, c.name);
  }
}
