#pragma once

#include "Platform/Result.h"

#include <QString>

// Unpacking a hand pack's zip archive. Archives come from anywhere, so the
// reader accepts only plain files and folders whose paths stay inside the
// destination, and stops at a cap on entries and on unpacked bytes.
namespace kv::HandPackArchive {

struct Limits {
    int maxEntries = 512;
    qint64 maxBytes = 64LL * 1000 * 1000;
};

// Extracts the zip archive at `archivePath` into the existing, empty folder
// `destination` (folders 0700, files 0600). Later entries of the same name
// replace earlier ones. On failure the message says why; what was written
// stays for the caller to remove.
Result<void, QString> extract(const QString& archivePath, const QString& destination, const Limits& limits = {});

} // namespace kv::HandPackArchive
