#version 440
// The source inside a rounded rectangle of the item's size, its edge
// smoothed over one pixel.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 pixelSize;
    float pixelRadius;
};
layout(binding = 1) uniform sampler2D source;

void main()
{
    vec2 half_ = pixelSize * 0.5;
    vec2 q = abs(qt_TexCoord0 * pixelSize - half_) - (half_ - vec2(pixelRadius));
    float outside = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - pixelRadius;
    fragColor = texture(source, qt_TexCoord0) * (clamp(0.5 - outside, 0.0, 1.0) * qt_Opacity);
}
