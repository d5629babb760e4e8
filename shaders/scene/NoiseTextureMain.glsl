// Stand-in generator: a soft grey pattern.
void main()
{
    vec2 uv = gl_FragCoord.xy / uResolution;
    outColor0 = vec4(vec3(0.5 + 0.5 * sin(uv.x * 20.0) * sin(uv.y * 20.0)), 1.0);
}
// No tracer in this program: a body for the header's one-argument field, never reached.
float fField(vec3 p) { return 0.0; }
