// One direction of a Gaussian blur: nine taps along uDirection, uRadius
// pixels apart. Across then down gives a round blur at the cost of 18 reads
// instead of 81. One program, four passes: each sets its own constants.

uniform sampler2D uImages[1];
uniform vec2 uDirection;  // (1, 0) across, (0, 1) down
uniform float uRadius;    // the taps' spacing, in pixels

void main()
{
    vec2 uv = TargetUV();
    vec2 stride = uDirection * uRadius / uResolution;
    vec3 sum = vec3(0.0);
    float total = 0.0;
    for (int i = -4; i <= 4; ++i)
    {
        float weight = exp(-float(i * i) / 8.0);
        sum += weight * texture(uImages[0], uv + float(i) * stride).rgb;
        total += weight;
    }
    outColor0 = vec4(sum / total, 1.0);
}
