/*
 * Creates and checks the framebuffers and textures of a production's render targets and the
 * off-screen screen framebuffer, and reports which driver limits a production exceeds.
 * CreateRenderTargets fills the state's Framebuffers and Textures, giving textures to targets in
 * target order, and then reads back the first GL error and each framebuffer's completeness.
 * TargetSize supplies every target's extent both to it and to RenderSizeProblem. Each check
 * returns its problem as text, with an empty string meaning none.
 */
#include "graph/render_targets.h"

#include <algorithm>
#include <cstdio>

#include "graph/render_state.h"

namespace {

std::string SizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

// Text for CreateRenderTargets' failure message; any code not listed here falls to the generic
// phrase.
const char* GlErrorName(GLenum error) {
  switch (error) {
    case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY: the driver cannot hold the render targets";
    case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
    case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
    case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
    case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION";
    default: return "an unknown GL error";
  }
}

// The first error since the last call, and every later one cleared.
GLenum TakeGlError() {
  const GLenum first = glGetError();
  if (first != GL_NO_ERROR) {
    // GL can hold several error flags at once; reading until GL_NO_ERROR empties them all, so the
    // next call sees only errors raised after this one.
    while (glGetError() != GL_NO_ERROR) {
    }
  }
  return first;
}

std::string IncompleteFramebuffer(const char* what, GLuint framebuffer) {
  // Leaves `framebuffer` bound to GL_FRAMEBUFFER as a side effect.
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status == GL_FRAMEBUFFER_COMPLETE) return "";
  char text[96];
  // The status is printed in hex; snprintf truncates the text to 95 characters when `what` is
  // long.
  std::snprintf(text, sizeof text, "%s is incomplete (status 0x%04X)", what, status);
  return text;
}

GLenum InternalFormat(TargetFormat format) {
  switch (format) {
    case FormatRgba16F: return GL_RGBA16F;
    case FormatRgba8: return GL_RGBA8;
    // Any other format, the 32-bit float one included, is RGBA32F.
    default: return GL_RGBA32F;
  }
}

}  // namespace

GLuint CreateScreenFramebuffer(int width, int height) {
  GLuint framebuffer = 0, colour = 0;
  // The unit in use keeps its texture: the executor knows what each holds.
  GLint held = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &held);
  glGenFramebuffers(1, &framebuffer);
  glGenTextures(1, &colour);
  glBindTexture(GL_TEXTURE_2D, colour);
  // The null data leaves the texture's contents undefined until a pass draws into it.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
  glBindTexture(GL_TEXTURE_2D, GLuint(held));
  glViewport(0, 0, width, height);
  return framebuffer;
}

GLuint ScreenTexture(GLuint framebuffer) {
  // Framebuffer 0 is the window, which has no texture to hand out.
  if (framebuffer == 0) return 0;
  GLint type = GL_NONE, name = 0;
  // Leaves `framebuffer` bound for reading.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  glGetFramebufferAttachmentParameteriv(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                        GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
  // A renderbuffer attachment, or none at all, also gives 0.
  if (type != GL_TEXTURE) return 0;
  glGetFramebufferAttachmentParameteriv(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                        GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
  return GLuint(name);
}

TargetExtent TargetSize(const Production& production, int target, int screenWidth, int screenHeight) {
  if (target == 0) return {screenWidth, screenHeight};
  const ProductionTarget& d = production.targets[target];
  // The width field alone chooses between the fixed and the screen size.
  const int width = d.width != 0 ? d.width : screenWidth;
  const int height = d.width != 0 ? d.height : screenHeight;
  // Integer division truncates: divisor 3 on a 1280x720 screen gives 426x240, and a side smaller
  // than the divisor gives 0.
  return {width / d.divisor, height / d.divisor};
}

unsigned NonRepeatingInputUnits(const Production& production, int program) {
  unsigned units = 0;
  // Bits from every pass drawn with `program` are ORed together, so a unit counts if any one of
  // them reads a non-repeating texture there.
  for (const ProductionPass& pass : production.passes) {
    if (pass.program != program) continue;
    const PassInputs& inputs = pass.inputs;
    for (int i = 0; i < inputs.count; ++i) {
      const int target = TargetOfTexture(production, inputs.textures[i]);
      // Target 0 and render-once targets are excluded: the screen is not a sampled target texture
      // here, and once targets keep the repeat wrap.
      if (target != 0 && !production.targets[target].once) units |= 1u << i;
    }
  }
  return units;
}

std::string RenderSizeProblem(const Production& production, int screenWidth, int screenHeight) {
  GLint texture = 0, renderbuffer = 0, viewport[2] = {0, 0};
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
  const struct {
    const char* what;
    int width, height;
  } limits[] = {{"texture", texture, texture},
                {"renderbuffer", renderbuffer, renderbuffer},
                {"viewport", viewport[0], viewport[1]}};
  // Target 0 is included, so the screen size itself is checked; the first target and limit that
  // fail are the ones reported.
  for (int t = 0; t < TargetCountOf(production); ++t) {
    const TargetExtent size = TargetSize(production, t, screenWidth, screenHeight);
    for (const auto& limit : limits) {
      if (size.width > limit.width || size.height > limit.height) {
        return "the size " + SizeText(size.width, size.height) + " is larger than this driver's largest " +
               limit.what + " (" + SizeText(limit.width, limit.height) + "); use a smaller --size";
      }
    }
  }
  return "";
}

std::string DriverLimitProblem(const Production& production) {
  GLint drawBuffers = 0, attachments = 0, units = 0;
  glGetIntegerv(GL_MAX_DRAW_BUFFERS, &drawBuffers);
  glGetIntegerv(GL_MAX_COLOR_ATTACHMENTS, &attachments);
  glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
  // A target can use no more attachments than both limits allow.
  const int outputs = std::min(drawBuffers, attachments);
  for (const ProductionTarget& target : production.targets) {
    if (target.attachments > outputs) {
      return "target \"" + target.name + "\" has " + std::to_string(target.attachments) + " images, more than the " +
             std::to_string(outputs) + " this driver draws into at once";
    }
  }
  for (const ProductionPass& pass : production.passes) {
    if (pass.inputs.count > units) {
      return "pass \"" + pass.name + "\" reads " + std::to_string(pass.inputs.count) + " images, more than the " +
             std::to_string(units) + " this driver samples at once";
    }
  }
  return "";
}

std::string CreateRenderTargets(RenderState& state, const RenderState* shareFixedFrom) {
  TakeGlError();  // whatever came before is not the targets' doing
  const Production& production = *state.production;
  const int targetCount = TargetCountOf(production);
  // Target 0 is not generated: it is the screen framebuffer, which is 0 when drawing straight to
  // the window.
  state.Framebuffers[0] = state.ScreenFramebuffer;
  if (targetCount > 1) glGenFramebuffers(targetCount - 1, &state.Framebuffers[1]);
  // All textures are generated at once; `next` walks through them in target order, each target
  // taking `attachments` consecutive names.
  if (TextureCountOf(production) > 0) glGenTextures(TextureCountOf(production), state.Textures);
  int next = 0;
  for (int t = 1; t < targetCount; ++t) {
    const ProductionTarget& d = production.targets[t];
    const TargetExtent size = TargetSize(production, t, state.ScreenWidth, state.ScreenHeight);
    // A shared target's freshly generated names are deleted and replaced by those at the same
    // indices in the other state. `next` still advances, so later targets keep their own indices.
    if (shareFixedFrom && d.once && d.width != 0) {
      glDeleteFramebuffers(1, &state.Framebuffers[t]);
      state.Framebuffers[t] = shareFixedFrom->Framebuffers[t];
      for (int a = 0; a < d.attachments; ++a, ++next) {
        glDeleteTextures(1, &state.Textures[next]);
        state.Textures[next] = shareFixedFrom->Textures[next];
      }
      continue;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, state.Framebuffers[t]);
    for (int a = 0; a < d.attachments; ++a, ++next) {
      glBindTexture(GL_TEXTURE_2D, state.Textures[next]);
      // GL_RGBA and GL_FLOAT only describe the absent upload. A zero-sized target gets an empty
      // texture here.
      glTexImage2D(GL_TEXTURE_2D, 0, InternalFormat(d.format), size.width, size.height, 0, GL_RGBA, GL_FLOAT, nullptr);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      // Render-once images keep the default repeat so that they tile.
      if (!d.once) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, NonRepeatingWrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, NonRepeatingWrap);
      }
      // Attachment a of the target goes to colour attachment a, matching the fragment output of
      // the same number.
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + a, GL_TEXTURE_2D, state.Textures[next], 0);
    }
  }

  // The last texture stays bound to the active unit, as the executor notes.
  GLint activeUnit = GL_TEXTURE0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit);
  // Only units within the pass inputs are tracked; the last texture bound is the one left on the
  // active unit.
  if (next > 0 && activeUnit - GL_TEXTURE0 < MaxPassInputs) state.UnitTextures[activeUnit - GL_TEXTURE0] = state.Textures[next - 1];

  const std::string at = " at " + SizeText(state.ScreenWidth, state.ScreenHeight);
  // Only the first error is reported; TakeGlError also drains any that followed it.
  if (const GLenum error = TakeGlError(); error != GL_NO_ERROR) {
    return std::string("creating the render targets") + at + " failed: " + GlErrorName(error);
  }
  // The screen framebuffer is checked only when it is off-screen; 0 is the window's default
  // framebuffer.
  std::string problem = state.ScreenFramebuffer ? IncompleteFramebuffer("the screen framebuffer", state.ScreenFramebuffer) : "";
  // The check stops at the first incomplete framebuffer.
  for (int t = 1; t < targetCount && problem.empty(); ++t) {
    const TargetExtent size = TargetSize(production, t, state.ScreenWidth, state.ScreenHeight);
    // Targets with a zero side hold no pixel, so they are skipped rather than reported as
    // incomplete.
    if (size.width == 0 || size.height == 0) continue;
    const std::string what = "render target " + std::to_string(t) + " (" + production.targets[t].name + ")";
    problem = IncompleteFramebuffer(what.c_str(), state.Framebuffers[t]);
  }
  return problem.empty() ? "" : problem + at;
}
