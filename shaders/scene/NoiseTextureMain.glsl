// The 1024 x 1024 noise texture, drawn once in the precalc frame. Its red
// channel drives World C's loop flicker; the others have no reader. Only the
// alpha channel (tiled cellular octaves) wraps seamlessly across the edges.
//   r: value-noise octaves on abs(uv - 0.5) displaced by more octaves
//   g: 16 octaves of value noise, 32 cells across
//   b: 4 octaves on texel coordinates, 8 x 8 texels per cell at first
//   a: 3 octaves of tiled 3D cellular noise, 64 to 256 cells across
void main()
{
    vec2 uv = gl_FragCoord.xy / uResolution;
    vec2 p = gl_FragCoord.xy;
    outColor0 = vec4(perlin((abs(uv - 0.5) + perlin(uv * 7.0, 16, 2.0, 0.5)) * 10.0, 16, 2.0, 0.4),
                     perlin(uv * 32.0, 16, 2.0, 0.5),
                     perlin(p * 0.125, 4, 2.0, 0.9),
                     billows(vec3(uv, 100.0), 64.0, 3, 2.0, 0.9));
}

// No tracer in this program: a body for the header's one-argument field, which
// the header's Shadow calls but main never reaches.
float fField(vec3 p) { return 0.0; }
