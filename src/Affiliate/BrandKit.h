#pragma once

#include "Platform/Result.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <optional>

namespace kv::BrandKit {

// The brand logo of the application ("BrandLogo"), drawn by our own code:
// the mark and the word mark on a transparent ground, 1000 x 250 pixels.
QImage brandLogo();
// The bytes of the master logo resource ("brand_logo_master.png"), when the
// application carries one.
std::optional<QByteArray> masterLogoData();

// `image` redrawn `width` pixels wide (height in proportion) as PNG bytes;
// nothing for an empty image.
std::optional<QByteArray> resize(const QImage& image, int width);

struct ExportOutcome {
    QString kitFolder;
    QStringList log;
    int filesWritten = 0;
    // "<file>: <why>" for every file of the kit that was not written.
    QStringList failedFiles;
    // Set when the kit folder could not be prepared; nothing was written.
    QString failure;
    // The text of the alert that reports the export.
    QString message() const;
};

// Writes "Kestrelvault_Branding_Kit" into `destination`: the README, the
// master logo and the logo at 379, 758 and 1137 pixels. An existing kit
// folder goes to the Trash first. `master` and `logo` stand for the two
// brand images (tests pass their own; the application passes the above).
ExportOutcome exportKit(const QString& destination, const std::optional<QByteArray>& master, const QImage& logo);

} // namespace kv::BrandKit
