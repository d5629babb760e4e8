#version 410
// Stand-in header: the host uniforms, the colour output and the camera ray.
const float EPSILON = 0.001;
uniform vec2 uResolution;
uniform sampler2D uImages[10];
uniform float uBeats;
uniform float uSeconds;
uniform mat4 uV;
uniform mat4 uFrustum;
layout(location = 0) out vec4 outColor0;
struct Ray { vec3 origin; vec3 direction; };
Ray ScreenRayUV(vec2 uv)
{
    vec3 d = mix(mix(uFrustum[0].xyz, uFrustum[1].xyz, uv.x), mix(uFrustum[2].xyz, uFrustum[3].xyz, uv.x), uv.y);
    return Ray(uV[3].xyz, normalize(d * mat3(uV)));
}
Ray ScreenRay() { return ScreenRayUV(gl_FragCoord.xy / uResolution); }
