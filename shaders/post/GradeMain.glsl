// Stand-in grading: copies the colour, alpha 1.
void main() { outColor0 = vec4(texelFetch(uImages[0], ivec2(gl_FragCoord.xy), 0).rgb, 1.0); }
