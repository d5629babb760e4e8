#include "graph/render_targets.h"

#include "graph/render_state.h"

// The legacy clamp mode of the compatibility profile.
constexpr GLint LegacyClamp = 0x2900;

TargetExtent TargetSize(int target, int screenWidth, int screenHeight) {
  if (target == 0) return {screenWidth, screenHeight};
  const RenderTarget& d = RenderTargets[target];
  // The width field alone chooses between the fixed and the screen size.
  const int width = d.width != 0 ? d.width : screenWidth;
  const int height = d.width != 0 ? d.height : screenHeight;
  return {width / d.divisor, height / d.divisor};
}

int TextureIndex(int target, int attachment) {
  int index = attachment;
  for (int t = 1; t < target; ++t) index += RenderTargets[t].attachments;
  return index;
}

void CreateRenderTargets(RenderState& state) {
  state.Framebuffers[0] = state.ScreenFramebuffer;
  glGenFramebuffers(TargetCount - 1, &state.Framebuffers[1]);
  glGenTextures(TextureCount, state.Textures);
  int next = 0;
  for (int t = 1; t < TargetCount; ++t) {
    const RenderTarget& d = RenderTargets[t];
    const TargetExtent size = TargetSize(t, state.ScreenWidth, state.ScreenHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, state.Framebuffers[t]);
    for (int a = 0; a < d.attachments; ++a, ++next) {
      glBindTexture(GL_TEXTURE_2D, state.Textures[next]);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, size.width, size.height, 0, GL_RGBA, GL_FLOAT, nullptr);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      // Render-once images keep the default repeat so that they tile.
      if (!d.isStatic) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, LegacyClamp);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, LegacyClamp);
      }
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + a, GL_TEXTURE_2D, state.Textures[next], 0);
    }
  }
}
