#version 440
// One pass of a separable Gaussian blur: 33 taps along `delta`, spaced so
// that they reach three standard deviations out on either side. A material's
// last pass also lays the result over the opaque `base` (transparent
// elsewhere), so nothing unblurred shows through where what lies behind is
// itself translucent, and keeps only the inside of a rounded rectangle of
// `pixelSize` set `pixelMargin` in from the edges (no mask while
// `pixelRadius` is negative).
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 delta;
    vec4 base;
    vec2 pixelSize;
    float pixelMargin;
    float pixelRadius;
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
    vec4 c = sum / total;
    c += base * (1.0 - c.a);
    float keep = 1.0;
    if (pixelRadius >= 0.0) {
        vec2 half_ = pixelSize * 0.5;
        vec2 p = qt_TexCoord0 * (pixelSize + vec2(2.0 * pixelMargin)) - vec2(pixelMargin);
        vec2 q = abs(p - half_) - (half_ - vec2(pixelRadius));
        float outside = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - pixelRadius;
        keep = clamp(0.5 - outside, 0.0, 1.0);
    }
    fragColor = c * (keep * qt_Opacity);
}
