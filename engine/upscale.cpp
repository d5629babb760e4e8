#include "engine/upscale.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/program_assembly.h"
#include "graph/presentation.h"
#include "graph/render_targets.h"

namespace {

// uPlace: the rectangle shown, (x, y, width, height) in the drawable;
// uSource: the picture's size in pixels; uSteepness: EdgeSteepness.
//
// A magnified picture's bilinear stretch turns every edge into a ramp one
// source pixel wide, seen over as many shown pixels as the magnification.
// Five filtered taps, the point and its four neighbours one source pixel
// away, tell which way the edge runs: the luma gradient points across it.
// The neighbours on either side of the edge, A and B, are mixed from the
// four by the square of the direction's components (their weights add up
// to 1); where the point lies on the ramp between them, t, is made steeper
// about its middle, so the edge keeps its place but narrows toward the
// width a picture rendered at the shown size has. Where there is no edge
// the ramp has no length and nothing moves. Then a light unsharp mask
// against the neighbours' mean; the result is kept within the five taps,
// so no edge gets a halo.
const char UpscaleSource[] = R"glsl(#version 420
uniform sampler2D uPicture;
uniform vec4 uPlace;
uniform vec2 uSource;
uniform float uSteepness;
out vec4 outColor;

const vec3 LUMA = vec3(0.299, 0.587, 0.114);
const float SHARPEN = 0.25;
// Below this luma step between the two sides the ramp is left as it is.
const float FLAT = 1.0 / 64.0;

void main()
{
    vec2 texel = 1.0 / uSource;
    vec2 uv = (gl_FragCoord.xy - uPlace.xy) / uPlace.zw;
    vec3 c = texture(uPicture, uv).rgb;
    vec3 n = texture(uPicture, uv + vec2(0.0, texel.y)).rgb;
    vec3 s = texture(uPicture, uv - vec2(0.0, texel.y)).rgb;
    vec3 e = texture(uPicture, uv + vec2(texel.x, 0.0)).rgb;
    vec3 w = texture(uPicture, uv - vec2(texel.x, 0.0)).rgb;
    float lc = dot(c, LUMA);
    vec2 gradient = vec2(dot(e - w, LUMA), dot(n - s, LUMA));
    float length2 = dot(gradient, gradient);
    vec2 across = length2 > 0.0 ? gradient * inversesqrt(length2) : vec2(1.0, 0.0);
    vec2 weight = across * across;
    vec3 a = (across.x >= 0.0 ? e : w) * weight.x + (across.y >= 0.0 ? n : s) * weight.y;
    vec3 b = (across.x >= 0.0 ? w : e) * weight.x + (across.y >= 0.0 ? s : n) * weight.y;
    float step = dot(a - b, LUMA);
    vec3 colour = c;
    if (step > FLAT)
    {
        float t = clamp((lc - dot(b, LUMA)) / step, 0.0, 1.0);
        float steeper = clamp((t - 0.5) * uSteepness + 0.5, 0.0, 1.0);
        colour += (steeper - t) * (a - b);
    }
    colour += SHARPEN * (c - 0.25 * (n + s + e + w));
    vec3 low = min(c, min(min(n, s), min(e, w)));
    vec3 high = max(c, max(max(n, s), max(e, w)));
    outColor = vec4(clamp(colour, low, high), 1.0);
}
)glsl";

// The program, compiled the first time; 0 when it would not.
GLuint UpscaleProgram() {
  static GLuint program = 0;
  static bool tried = false;
  if (!tried) {
    tried = true;
    const char* const sources[] = {UpscaleSource};
    program = CompileFragmentProgram(1, sources, "the edge-adaptive upscale");
    if (!ProgramLinked(program)) program = 0;
  }
  return program;
}

}  // namespace

float EdgeSteepness(float scale) { return std::clamp(scale, 1.0f, 3.0f); }

void PresentPicture(Engine& engine, GLuint framebuffer, int width, int height, Upscale upscale) {
  const RenderState& render = engine.render;
  const PictureRect rect = FitPicture(PictureWidth(engine), PictureHeight(engine), width, height);
  const bool magnified = rect.width > render.ScreenWidth || rect.height > render.ScreenHeight;
  const GLuint picture = upscale == Upscale::EdgeAdaptive && magnified ? ScreenTexture(render.ScreenFramebuffer) : 0;
  const GLuint program = picture != 0 ? UpscaleProgram() : 0;
  if (program == 0) {
    PresentScreen(render, framebuffer, width, height, PictureWidth(engine), PictureHeight(engine));
    return;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, width, height);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glViewport(rect.x, rect.y, rect.width, rect.height);
  glUseProgram(program);
  glUniform4f(glGetUniformLocation(program, "uPlace"), float(rect.x), float(rect.y), float(rect.width),
              float(rect.height));
  glUniform2f(glGetUniformLocation(program, "uSource"), float(render.ScreenWidth), float(render.ScreenHeight));
  const float scale = std::min(float(rect.width) / float(render.ScreenWidth),
                               float(rect.height) / float(render.ScreenHeight));
  glUniform1f(glGetUniformLocation(program, "uSteepness"), EdgeSteepness(scale));
  glUniform1i(glGetUniformLocation(program, "uPicture"), 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, picture);
  DrawFullScreen();
  // Unit 0 as the executor left it, and the viewport over the drawable for
  // whatever draws over the picture.
  glBindTexture(GL_TEXTURE_2D, render.UnitTextures[0]);
  glViewport(0, 0, width, height);
}
