#version 410
// The first file of every program in this production: production.toml lists
// it first in each program's `files`, and the engine joins a program's files
// in that order and compiles them as one fragment shader. It declares what
// the engine sends to every pass and the colour the pass writes.
//
// Keep to GLSL that also reads as GLSL ES 3.0 (WebGL2), as the demo's
// shaders do: the engine's rewrite for ES changes the #version line and
// drops a uniform's "= value", nothing more. So give no uniform a value
// here (drive it from the timeline, or set it with a pass's `constants`),
// and write every float with its point (1.0, not 1): ES turns no int into
// a float.

uniform vec2 uResolution;  // the size in pixels of the target this pass draws into
uniform float uSeconds;    // the time since the start
uniform float uBeats;      // the same in beats, at production.toml's tempo
uniform mat4 uV;           // the camera: its turn in the upper 3x3, its place in the last row
uniform mat4 uFrustum;     // rows 0 to 3: the corner directions bottom-left, bottom-right, top-left, top-right

// The pass's inputs, in the order of its `inputs` in production.toml. Index
// it with constants only: ES allows nothing else.
uniform sampler2D uImages[2];

// What the pass draws into its target.
layout(location = 0) out vec4 outColor;

// Where the camera stands: the uOrigin track.
vec3 CameraPosition()
{
    return uV[3].xyz;
}

// The direction of the camera's ray through `uv` on the screen, (0, 0) at
// the lower left and (1, 1) at the upper right. The four corner directions
// span the view at a depth of 1; the camera's turn (the uAngles track:
// pitch, yaw, roll) carries the blend into the world.
vec3 CameraDirection(vec2 uv)
{
    vec3 bottom = mix(uFrustum[0].xyz, uFrustum[1].xyz, uv.x);
    vec3 top = mix(uFrustum[2].xyz, uFrustum[3].xyz, uv.x);
    return normalize(mix(bottom, top, uv.y) * mat3(uV));
}

// This pixel's place on the target, from 0 to 1.
vec2 PixelUV()
{
    return gl_FragCoord.xy / uResolution;
}
