#version 420
// Stand-in: 2 x 2 box filter.
uniform sampler2D uImages[10];
out vec4 outColor0;
void main()
{
    ivec2 p = 2 * ivec2(gl_FragCoord.xy);
    outColor0 = 0.25 * (texelFetch(uImages[0], p, 0) + texelFetch(uImages[0], p + ivec2(1, 0), 0)
                      + texelFetch(uImages[0], p + ivec2(0, 1), 0) + texelFetch(uImages[0], p + ivec2(1, 1), 0));
}
