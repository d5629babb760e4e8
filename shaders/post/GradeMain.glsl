// Tone mapping and grading, the last pass of a frame: an exposure gain, the
// filmic tone curve, the power segment of the sRGB encoding, then saturation,
// value offset and gamma on the display values, written to the screen with
// alpha 1 (the hit distance that travelled in alpha ends here).
uniform float uLuminance = 1.0;  // exposure gain before the tone curve; 0 is black
uniform float uSaturation = 1.0; // multiplier of HSV saturation; 0 is grey
uniform float uOffset = 0.0;     // added to HSV value
uniform float uGamma = 1.0;      // exponent applied last

// Filmic tone curve, per component into [0, 1]; 1 from an input of about 7.24.
vec3 ACESFilm(vec3 x)
{
    const float a = 2.51;
    const float b = 0.03;
    const float c = 2.43;
    const float d = 0.59;
    const float e = 0.14;
    return sat((x * (a * x + b)) / (x * (c * x + d) + e));
}

// The power segment of the sRGB curve alone: inputs below about 0.00083
// encode to 0.
vec3 LinearToSRGB(vec3 rgb)
{
    rgb = max(rgb, 0.0);
    return max(1.055 * pow(rgb, vec3(0.416666667)) - 0.055, 0.0);
}

void main()
{
    vec3 colour = texelFetch(uImages[0], ivec2(gl_FragCoord.xy), 0).rgb;
    colour = LinearToSRGB(ACESFilm(colour * uLuminance));
    vec3 hsv = rgb2hsv(colour);
    hsv.y *= uSaturation;
    hsv.z += uOffset;
    colour = pow(hsv2rgb(hsv), vec3(uGamma));
    outColor0 = vec4(colour, 1.0);
}

// No tracer in this program: a body for the header's one-argument field, never reached.
float fField(vec3 p) { return 0.0; }
