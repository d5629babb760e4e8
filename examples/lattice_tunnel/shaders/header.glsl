#version 410
// The first file of every program here. The #version line must open the
// first file: the engine puts the program's defines right after it, and the
// browser build rewrites it for WebGL2.
//
// The engine sets these for every pass; a program that does not use one
// simply never reads it.
uniform vec2 uResolution;  // the size of the target this pass draws into, in pixels
uniform float uSeconds;    // time since the start
uniform float uBeats;      // beats since the start (the tempo is in production.toml)
uniform mat4 uV;           // the camera: rotation in the upper 3 x 3, position in the last column
uniform mat4 uFrustum;     // columns 0 to 3: view directions to the corners, lower left first
//
// Every other uniform is a pass's constant or a scene's track, and holds 0
// until one of them sets it. Give uniforms no initialiser (`= 1.0`): the
// browser's GLSL has none, so the value would differ there.

// What the pass writes into its target's first image. A target with more
// attachments takes outColor1, outColor2, ... declared by the program.
layout(location = 0) out vec4 outColor0;

const float PI = 3.14159265;

// Where this pixel lies on the target, from (0, 0) at the lower left to (1, 1).
vec2 TargetUV()
{
    return gl_FragCoord.xy / uResolution;
}

// A saturated colour from its place on the colour wheel (0 red, 1/3 green,
// 2/3 blue, 1 red again).
vec3 Hue(float h)
{
    vec3 wheel = abs(fract(h + vec3(0.0, 2.0, 1.0) / 3.0) * 6.0 - 3.0) - 1.0;
    return clamp(wheel, 0.0, 1.0);
}

// 1 on each beat, fading to almost nothing before the next: a pulse that
// follows the tempo with no track at all. Tracks then say how much of it
// each scene shows.
float Beat()
{
    return exp(-5.0 * fract(uBeats));
}
