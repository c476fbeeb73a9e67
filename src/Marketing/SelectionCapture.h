#pragma once

#include "Platform/Result.h"

#include <QImage>
#include <QString>
#include <QVariantMap>
#include <functional>

// Lets the user drag out an area of the screen: the desktop portal's
// Screenshot interface where a portal runs, else, on X11, our own
// full-screen selection overlay over a grab of the screen. The chosen area
// is handed over as a temporary "psk_screenshot_<UUID>.png" (created
// exclusively, mode 0600) that the receiver reads and removes.
namespace kv::SelectionCapture {

// `done` runs once on the main thread with the temporary file's path, or an
// empty path when the user cancelled or no area capture is available.
void start(std::function<void(const QString& path)> done);

// A fresh temporary path of the kit's pattern in the temporary folder.
QString temporaryPath();
// Writes `image` as PNG to a new temporary file; gives its path.
Result<QString, QString> writeTemporary(const QImage& image);
// The portal's answer to a Screenshot request (response code, results with
// the picture's "uri"): our temporary copy of the picture, or an empty path
// when the user cancelled or the address is not a readable local image.
QString fromPortalResponse(uint code, const QVariantMap& results);

} // namespace kv::SelectionCapture
