// Shading that needs the neighbours: reads both images of the target
// "scene" as the scene pass left them. Where the distance or the normal
// jumps between neighbouring pixels there is an edge, and it gets a line;
// then everything fades into the fog with its distance.

uniform sampler2D uImages[2];  // 0: scene colour, 1: scene normal and distance

uniform vec3 uFogColour;   // a track: each scene has its own air
uniform float uFogDensity; // a constant of the pass (production.toml)
uniform vec3 uOutline;     // a constant: the lines' colour

const vec2 Neighbours[4] = vec2[4](vec2(1.0, 0.0), vec2(-1.0, 0.0), vec2(0.0, 1.0), vec2(0.0, -1.0));

void main()
{
    vec2 uv = TargetUV();
    vec3 colour = texture(uImages[0], uv).rgb;
    vec4 here = texture(uImages[1], uv);

    float edge = 0.0;
    for (int i = 0; i < 4; ++i)
    {
        vec4 there = texture(uImages[1], uv + Neighbours[i] / uResolution);
        float gap = abs(there.w - here.w) / max(here.w, 1.0);  // relative: far edges count alike
        float turn = 1.0 - dot(there.xyz, here.xyz);
        edge = max(edge, max(smoothstep(0.05, 0.2, gap), smoothstep(0.2, 0.6, turn)));
    }
    // Lines fade with the distance too, or the far lattice turns to noise.
    colour += edge * uOutline * exp(-0.05 * here.w);
    float clear = exp(-uFogDensity * here.w);
    outColor0 = vec4(mix(uFogColour, colour, clear), 1.0);
}
