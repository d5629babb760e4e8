// Stand-in grading: copies the colour, alpha 1.
void main() { outColor0 = vec4(texelFetch(uImages[0], ivec2(gl_FragCoord.xy), 0).rgb, 1.0); }
// No tracer in this program: a body for the header's one-argument field, never reached.
float fField(vec3 p) { return 0.0; }
