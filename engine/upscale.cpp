#include "engine/upscale.h"

#include "engine/engine.h"
#include "engine/program_assembly.h"
#include "graph/presentation.h"
#include "graph/render_targets.h"

namespace {

// The first step, at the picture's size: c + amount (c - mean of the four
// neighbours), the amount SHARPEN where the luma gradient (central
// differences, 0..1 per pixel of 8-bit light) is 0, falling smoothly to none
// at EDGE, and the result kept within the five pixels' own range. So a
// blurred edge's shoulders are pushed toward its two sides, while a pixel
// that stands above or below all its neighbours (a level's aliasing, fine
// noise) is left as it is, and nothing overshoots into a halo. The
// neighbours beyond the picture's border are the border's pixels.
//
// The numbers were chosen by measuring the stretched picture against the
// full-size frame (beatmarch_ladder --table): a stronger or wider mask blurs
// less but makes a level's aliasing stand out more; without the range, World
// B's fine noise came out worse than the plain stretch; following the
// edge's direction (sharpening across it more than along) measured worse
// than leaving strong edges alone.
const char SharpenSource[] = R"glsl(#version 420
uniform sampler2D uPicture;
out vec4 outColor;

const vec3 LUMA = vec3(0.299, 0.587, 0.114);
const float SHARPEN = 0.8;
const float EDGE = 0.7;

void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    ivec2 last = textureSize(uPicture, 0) - 1;
    vec3 c = texelFetch(uPicture, p, 0).rgb;
    vec3 n = texelFetch(uPicture, min(p + ivec2(0, 1), last), 0).rgb;
    vec3 s = texelFetch(uPicture, max(p - ivec2(0, 1), ivec2(0)), 0).rgb;
    vec3 e = texelFetch(uPicture, min(p + ivec2(1, 0), last), 0).rgb;
    vec3 w = texelFetch(uPicture, max(p - ivec2(1, 0), ivec2(0)), 0).rgb;
    float gradient = length(vec2(dot(e - w, LUMA), dot(n - s, LUMA)));
    float amount = SHARPEN * (1.0 - smoothstep(0.0, EDGE, gradient));
    vec3 low = min(c, min(min(n, s), min(e, w)));
    vec3 high = max(c, max(max(n, s), max(e, w)));
    outColor = vec4(clamp(c + amount * (c - 0.25 * (n + s + e + w)), low, high), 1.0);
}
)glsl";

// The program, compiled the first time; 0 when it would not.
GLuint SharpenProgram() {
  static GLuint program = 0;
  static bool tried = false;
  if (!tried) {
    tried = true;
    const char* const sources[] = {SharpenSource};
    program = CompileFragmentProgram(1, sources, "the edge-adaptive upscale");
    if (!ProgramLinked(program)) program = 0;
  }
  return program;
}

// The sharpened picture's target, of the size last asked for.
struct Sharpened {
  GLuint framebuffer = 0;
  int width = 0, height = 0;
};

GLuint SharpenedTarget(int width, int height) {
  static Sharpened target;
  if (target.framebuffer != 0 && (target.width != width || target.height != height)) {
    const GLuint texture = ScreenTexture(target.framebuffer);
    glDeleteTextures(1, &texture);
    glDeleteFramebuffers(1, &target.framebuffer);
    target.framebuffer = 0;
  }
  if (target.framebuffer == 0) {
    target.framebuffer = CreateScreenFramebuffer(width, height);
    target.width = width;
    target.height = height;
  }
  return target.framebuffer;
}

}  // namespace

GLuint SharpenPicture(const Engine& engine) {
  const RenderState& render = engine.render;
  const GLuint picture = ScreenTexture(render.ScreenFramebuffer);
  const GLuint program = picture != 0 ? SharpenProgram() : 0;
  if (program == 0) return 0;
  const GLuint sharpened = SharpenedTarget(render.ScreenWidth, render.ScreenHeight);
  glBindFramebuffer(GL_FRAMEBUFFER, sharpened);
  glViewport(0, 0, render.ScreenWidth, render.ScreenHeight);
  glUseProgram(program);
  glUniform1i(glGetUniformLocation(program, "uPicture"), 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, picture);
  DrawFullScreen();
  // Unit 0 as the executor left it.
  glBindTexture(GL_TEXTURE_2D, render.UnitTextures[0]);
  return sharpened;
}

void PresentPicture(Engine& engine, GLuint framebuffer, int width, int height, Upscale upscale) {
  const RenderState& render = engine.render;
  const int pictureWidth = PictureWidth(engine), pictureHeight = PictureHeight(engine);
  const PictureRect rect = FitPicture(pictureWidth, pictureHeight, width, height);
  const bool magnified = rect.width > render.ScreenWidth || rect.height > render.ScreenHeight;
  const GLuint sharpened = upscale == Upscale::EdgeAdaptive && magnified ? SharpenPicture(engine) : 0;
  // The viewport over the drawable, for whatever draws over the picture.
  glViewport(0, 0, width, height);
  if (sharpened == 0) {
    PresentScreen(render, framebuffer, width, height, pictureWidth, pictureHeight);
  } else {
    PresentFramebuffer(sharpened, render.ScreenWidth, render.ScreenHeight, framebuffer, width, height, pictureWidth,
                       pictureHeight);
  }
}
