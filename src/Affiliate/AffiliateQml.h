#pragma once

class QQuickImageProvider;

namespace kv {

// "image://brand/BrandLogo": the brand logo for the portal's logo card.
QQuickImageProvider* makeBrandImageProvider();

} // namespace kv
