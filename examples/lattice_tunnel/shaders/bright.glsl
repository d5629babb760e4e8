// A quarter of the size in each direction: each pixel averages the 4 x 4
// pixels of the input it covers (four filtered reads of 2 x 2 each), and
// keeps only the light above uThreshold. What is left is what glows.

uniform sampler2D uImages[1];
uniform float uThreshold;  // a constant of the pass

void main()
{
    vec2 uv = TargetUV();
    vec2 texel = 1.0 / vec2(textureSize(uImages[0], 0));
    vec3 sum = texture(uImages[0], uv + texel * vec2(-1.0, -1.0)).rgb + texture(uImages[0], uv + texel * vec2(1.0, -1.0)).rgb +
               texture(uImages[0], uv + texel * vec2(-1.0, 1.0)).rgb + texture(uImages[0], uv + texel * vec2(1.0, 1.0)).rgb;
    outColor0 = vec4(max(0.25 * sum - uThreshold, 0.0), 1.0);
}
