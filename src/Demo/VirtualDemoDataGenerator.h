#pragma once

#include "Demo/DemoProfile.h"

#include <QList>

namespace kv {

// The four small text documents that the important-items finder reports while
// demo data is shown. They live in Documents/Kestrelvault_Demo_Content.
struct RealDemoDataGenerator {
    static QString folder();
    // Writes the four documents (replacing earlier copies) and returns them as
    // found items; a document that could not be written has size 0.
    static QList<DemoFarsiftItem> ensureRealFilesExist();
    // Removes the documents this program wrote, but only files whose contents
    // are still exactly ours, then the folder when it is left empty.
    static void removeRealFiles();

    struct Document {
        QString fileName;
        QString displayName;
        QString keyword;
        QString content;
    };
    static const QList<Document>& documents();
};

// Invents file records (nothing is written) for the scattered-file categories:
// a few big "hero" files with meaningful names and many small fillers.
struct VirtualDemoDataGenerator {
    static QList<DemoFile> generateHeroItems(RavaVozuvCategory category, int count);
    static QList<DemoFile> generateFillerItems(RavaVozuvCategory category, int count);
    static QString heroName(RavaVozuvCategory category, int index);
    static QString fillerName(RavaVozuvCategory category, int index);
    // The record category that generated items of a scattered-file category get.
    static DemoFileCategory fileCategory(RavaVozuvCategory category);
};

} // namespace kv
