#version 410
// Stand-in: copies its first input.
uniform sampler2D uImages[10];
out vec4 outColor0;
void main() { outColor0 = texelFetch(uImages[0], ivec2(gl_FragCoord.xy), 0); }
