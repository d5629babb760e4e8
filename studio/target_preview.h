// The studio's view of a render-graph texture: the texture drawn, fitted,
// through a program of the studio's own into a preview texture of the
// panel's size, one channel or the colour, times an exposure; and the four
// floats of one texel read through a framebuffer of the studio's own. The
// demo's textures keep their parameters (the filter comes from a sampler
// object) and every binding the executor relies on is put back as it was,
// the texture units above all (RenderState's UnitTextures: some programs
// read units their pass does not bind).
//
// Order of use, in the demo's context: any number of DrawPreview and
// ReadTexel calls; FreePreview at the end. Nothing is made before the first
// call.
#pragma once
#include "platform/gl.h"

enum class PreviewChannel { Rgb, Red, Green, Blue, Alpha };

struct TargetPreview {
  GLuint program = 0;
  GLint imageLocation = -1, channelLocation = -1, gainLocation = -1, sizeLocation = -1;
  GLuint samplers[2] = {};  // nearest, linear
  GLuint texture = 0;       // the preview, RGBA8
  GLuint framebuffer = 0;   // draws into the preview
  int width = 0, height = 0;
  GLuint readFramebuffer = 0;  // reads a texel of the texture shown
  GLuint attached = 0;         // the texture attached to it
};

// Draws `texture` into the preview, `width` x `height`, and returns the
// preview texture (0 when the preview cannot be made). `exposure` is in
// stops: the values are multiplied by 2^exposure.
GLuint DrawPreview(TargetPreview& preview, GLuint texture, int width, int height, PreviewChannel channel,
                   float exposure, bool linear);
// The floats at texel (x, y) of `texture`, row 0 at the bottom. False when
// it cannot be read.
bool ReadTexel(TargetPreview& preview, GLuint texture, int x, int y, float rgba[4]);
void FreePreview(TargetPreview& preview);
