// Stand-in generator: a soft grey pattern.
void main()
{
    vec2 uv = gl_FragCoord.xy / uResolution;
    outColor0 = vec4(vec3(0.5 + 0.5 * sin(uv.x * 20.0) * sin(uv.y * 20.0)), 1.0);
}
