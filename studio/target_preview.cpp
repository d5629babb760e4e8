/*
 * Draws a render-graph texture into a preview texture through a small fragment program, and reads
 * single texels back as floats. Both entry points save the GL bindings they touch and put them
 * back afterwards. DrawPreview builds the program and samplers on first use, resizes the preview
 * when the panel size changes, then draws. ReadTexel attaches the texture to a separate read
 * framebuffer, reattaching only when the texture changes. FreePreview deletes every object and
 * resets the struct, so a later call makes everything again.
 */
#include "studio/target_preview.h"

#include <cmath>

#include "data/render_graph.h"
#include "engine/program_assembly.h"

namespace {

// A unit no pass binds: the executor's units are those below MaxPassInputs.
constexpr int PreviewUnit = MaxPassInputs;

// The preview samples at gl_FragCoord / uSize, so the whole texture is stretched over the preview.
// uChannel 1 to 4 picks texel[0..3] and shows it as grey, matching PreviewChannel's order. Results
// are clamped to 0..1 and alpha is forced to 1.
const char PreviewSource[] = R"glsl(#version 420
uniform sampler2D uImage;
uniform int uChannel;  // 0 colour, 1 to 4 red, green, blue, alpha alone
uniform float uGain;
uniform vec2 uSize;
out vec4 outColor0;
void main()
{
    vec4 texel = texture(uImage, gl_FragCoord.xy / uSize);
    vec3 shown = uChannel == 0 ? texel.rgb : vec3(texel[uChannel - 1]);
    outColor0 = vec4(clamp(shown * uGain, 0.0, 1.0), 1.0);
}
)glsl";

bool MakeProgram(TargetPreview& preview) {
  // Once the program exists, nothing here runs again.
  if (preview.program) return true;
  const char* const sources[] = {PreviewSource};
  preview.program = CompileFragmentProgram(1, sources, "the studio's texture preview");
  // On a link failure the name is zeroed, so the next call tries again, and DrawPreview returns 0.
  if (!ProgramLinked(preview.program)) {
    glDeleteProgram(preview.program);
    preview.program = 0;
    return false;
  }
  preview.imageLocation = glGetUniformLocation(preview.program, "uImage");
  preview.channelLocation = glGetUniformLocation(preview.program, "uChannel");
  preview.gainLocation = glGetUniformLocation(preview.program, "uGain");
  preview.sizeLocation = glGetUniformLocation(preview.program, "uSize");
  // Sampler 0 is nearest and sampler 1 is linear, both clamped at the edges. Bound to the preview
  // unit, a sampler overrides the shown texture's own filter without changing it.
  glGenSamplers(2, preview.samplers);
  const GLint filters[2] = {GL_NEAREST, GL_LINEAR};
  for (int i = 0; i < 2; ++i) {
    glSamplerParameteri(preview.samplers[i], GL_TEXTURE_MIN_FILTER, filters[i]);
    glSamplerParameteri(preview.samplers[i], GL_TEXTURE_MAG_FILTER, filters[i]);
    glSamplerParameteri(preview.samplers[i], GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(preview.samplers[i], GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  return true;
}

// The preview texture at this size, made or remade.
void SizePreview(TargetPreview& preview, int width, int height) {
  // An unchanged size keeps the storage and returns without binding anything.
  if (preview.texture && preview.width == width && preview.height == height) return;
  if (!preview.texture) {
    glGenTextures(1, &preview.texture);
    glGenFramebuffers(1, &preview.framebuffer);
  }
  // This binds on the active unit, which SaveBindings leaves at unit 0. That is why unit 0's
  // texture is saved.
  glBindTexture(GL_TEXTURE_2D, preview.texture);
  // Storage is reallocated at the new size with no data; the texture name stays the same.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, preview.framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, preview.texture, 0);
  preview.width = width;
  preview.height = height;
}

// What the preview's calls change, read first and put back after.
struct SavedBindings {
  GLint activeTexture = 0;
  GLint unitTexture = 0;   // on the preview's unit
  GLint unitSampler = 0;
  GLint zeroTexture = 0;   // unit 0, where SizePreview binds
  GLint program = 0;
  GLint drawFramebuffer = 0;
  GLint readFramebuffer = 0;
  GLint packBuffer = 0;    // a pixel-pack buffer would take ReadTexel's floats
  GLint viewport[4] = {};
};

SavedBindings SaveBindings() {
  SavedBindings saved;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &saved.activeTexture);
  // Switches to the preview unit to read its texture and sampler, then ends on unit 0.
  glActiveTexture(GL_TEXTURE0 + PreviewUnit);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &saved.unitTexture);
  glGetIntegerv(GL_SAMPLER_BINDING, &saved.unitSampler);
  glActiveTexture(GL_TEXTURE0);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &saved.zeroTexture);
  glGetIntegerv(GL_CURRENT_PROGRAM, &saved.program);
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &saved.drawFramebuffer);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &saved.readFramebuffer);
  glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &saved.packBuffer);
  glGetIntegerv(GL_VIEWPORT, saved.viewport);
  return saved;
}

void RestoreBindings(const SavedBindings& saved) {
  glActiveTexture(GL_TEXTURE0 + PreviewUnit);
  // Both units are restored before the active unit, because glBindTexture acts on whichever unit
  // is active.
  glBindTexture(GL_TEXTURE_2D, GLuint(saved.unitTexture));
  glBindSampler(PreviewUnit, GLuint(saved.unitSampler));
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, GLuint(saved.zeroTexture));
  glActiveTexture(GLenum(saved.activeTexture));
  glUseProgram(GLuint(saved.program));
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(saved.drawFramebuffer));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(saved.readFramebuffer));
  // Only after this can the viewport and bindings be compared with the saved state.
  glBindBuffer(GL_PIXEL_PACK_BUFFER, GLuint(saved.packBuffer));
  glViewport(saved.viewport[0], saved.viewport[1], saved.viewport[2], saved.viewport[3]);
}

}  // namespace

GLuint DrawPreview(TargetPreview& preview, GLuint texture, int width, int height, PreviewChannel channel,
                   float exposure, bool linear) {
  // A nonpositive size, or a program that fails to build, returns 0 before any binding is saved or
  // changed.
  if (width <= 0 || height <= 0 || !MakeProgram(preview)) return 0;
  const SavedBindings saved = SaveBindings();
  SizePreview(preview, width, height);
  // This bind is needed because SizePreview skips its own bind when the size is unchanged.
  glBindFramebuffer(GL_FRAMEBUFFER, preview.framebuffer);
  glViewport(0, 0, width, height);
  glUseProgram(preview.program);
  glActiveTexture(GL_TEXTURE0 + PreviewUnit);
  glBindTexture(GL_TEXTURE_2D, texture);
  glBindSampler(PreviewUnit, preview.samplers[linear ? 1 : 0]);
  glUniform1i(preview.imageLocation, PreviewUnit);
  glUniform1i(preview.channelLocation, int(channel));
  // The gain is 2^exposure: an exposure of 1 doubles the values and -1 halves them.
  glUniform1f(preview.gainLocation, std::exp2(exposure));
  glUniform2f(preview.sizeLocation, float(width), float(height));
  DrawFullScreen();
  RestoreBindings(saved);
  return preview.texture;
}

bool ReadTexel(TargetPreview& preview, GLuint texture, int x, int y, float rgba[4]) {
  const SavedBindings saved = SaveBindings();
  if (!preview.readFramebuffer) glGenFramebuffers(1, &preview.readFramebuffer);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, preview.readFramebuffer);
  // Attachment is redone only when the texture shown changes. attached records the last texture
  // attached.
  if (preview.attached != texture) {
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    preview.attached = texture;
  }
  // On an incomplete framebuffer, rgba is not written and the function returns false.
  const bool complete = glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (complete) {
    // With no pack buffer bound, glReadPixels writes into rgba instead of treating the pointer as
    // a buffer offset.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_FLOAT, rgba);
  }
  RestoreBindings(saved);
  return complete;
}

void FreePreview(TargetPreview& preview) {
  // GL ignores zero names, so freeing a preview that was never used is harmless.
  glDeleteProgram(preview.program);
  glDeleteSamplers(2, preview.samplers);
  glDeleteTextures(1, &preview.texture);
  glDeleteFramebuffers(1, &preview.framebuffer);
  glDeleteFramebuffers(1, &preview.readFramebuffer);
  // The reset zeroes every name, including attached, so later calls start from nothing.
  preview = TargetPreview();
}
