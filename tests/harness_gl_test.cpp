// The harness itself: sources joined in order, uniforms, inputs and several outputs.
#include <gtest/gtest.h>

#include "gl_harness.h"

TEST(GlHarness, EvaluatesOneCasePerPixelWithUniformsAndInputs) {
  // Eight floats make two RGBA texels: {1, 2, 3, 4} and {5, 6, 7, 8}.
  const std::vector<float> input = {1, 2, 3, 4, 5, 6, 7, 8};  // 2 x 1 texels
  ShaderRun run;
  run.width = 2;
  run.height = 1;
  run.outputs = 2;
  run.inputs = {MakeFloatTexture(2, 1, input)};
  // The sources are joined in this order, and the last one declares the second output at location
  // 1.
  run.sources = {CommonHeader, "float fField(vec3 p) { return 0.0; }\n", "uniform float uScale;\n",
                 "layout(location = 1) out vec4 outColor1;\n"
                 "void main() {\n"
                 "  outColor0 = texelFetch(uImages[0], ivec2(gl_FragCoord.xy), 0) * uScale;\n"
                 "  outColor1 = vec4(gl_FragCoord.xy, uResolution);\n"
                 "}\n"};
  // uScale 0.5 halves each texel: texel 0, {1, 2, 3, 4}, becomes {0.5, 1, 1.5, 2}.
  run.uniforms = [](GLuint program) { SetUniform(program, "uScale", 0.5f); };
  const ShaderOutput out = RunShader(run);
  ASSERT_TRUE(out.linked) << out.log;
  EXPECT_EQ(out.At(0, 0), (Pixel{0.5f, 1, 1.5f, 2}));
  EXPECT_EQ(out.At(1, 0), (Pixel{2.5f, 3, 3.5f, 4}));
  // gl_FragCoord is the pixel centre (1.5, 0.5), followed by uResolution (2, 1).
  EXPECT_EQ(out.At(1, 0, 1), (Pixel{1.5f, 0.5f, 2, 1}));
}

TEST(GlHarness, ReportsTheCompilerLogOfABrokenFragment) {
  ShaderRun run;
  // No size is set, because only the compile failure and its log are checked.
  run.sources = {CommonHeader, "void main() { outColor0 = undefinedThing; }\n"};
  const ShaderOutput out = RunShader(run);
  EXPECT_FALSE(out.linked);
  EXPECT_NE(out.log.find("undefinedThing"), std::string::npos) << out.log;
}
