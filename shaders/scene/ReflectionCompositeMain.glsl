// The reflection composite: the scene colour plus the blurred reflections,
// faded by the fog of the camera ray. The reflection image is sampled with
// bilinear filtering at the pixel's lower-left corner scaled by 1/REFL_FACTOR,
// so a quarter-size block is stretched over the whole screen. Alpha keeps the
// hit distance.
void main()
{
    vec2 uv = floor(gl_FragCoord.xy);
    vec4 c = texelFetch(uImages[0], ivec2(uv), 0);
    vec3 r = texture(uImages[1], (uv / uResolution) / float(REFL_FACTOR)).rgb;
    c.rgb += r * (1.0 - FogRemap(sat(c.a / FAR)));
    outColor0 = c;
}

// No tracer in this program: a body for the header's one-argument field, which
// the world's Normal and the header's Shadow call but main never reaches.
float fField(vec3 p) { return 0.0; }
