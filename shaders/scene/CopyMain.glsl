// The copy back into the main image (World A): the first input, texel for
// texel, alpha (the hit distance) included.
void main()
{
    outColor0 = texelFetch(uImages[0], ivec2(gl_FragCoord.xy), 0);
}

// No tracer in this program: a body for the header's one-argument field, which
// the header's Shadow calls but main never reaches.
float fField(vec3 p) { return 0.0; }
