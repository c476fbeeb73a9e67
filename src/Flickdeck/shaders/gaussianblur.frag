#version 440
// One pass of a separable Gaussian blur: 33 taps along `delta`, spaced so
// that they reach three standard deviations out on either side.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 delta;
};
layout(binding = 1) uniform sampler2D source;

void main()
{
    vec4 sum = texture(source, qt_TexCoord0);
    float total = 1.0;
    for (int i = 1; i <= 16; ++i) {
        float x = 3.0 * float(i) / 16.0;
        float w = exp(-0.5 * x * x);
        sum += w * (texture(source, qt_TexCoord0 + float(i) * delta) + texture(source, qt_TexCoord0 - float(i) * delta));
        total += 2.0 * w;
    }
    fragColor = sum / total * qt_Opacity;
}
