// Runs the application's readers of the user's files over the folder
// `<root>`, as a second process that a test loads the open guard into
// (tests/support/open_guard.cpp): the walker, the finder's search by name and
// by text content, and every preview loader on each file the search and the
// walk found (text, documents, pictures, thumbnails, PDF pages, archive
// listings, media facts). Prints "done" at its end.
//
//   hostile_reads <root>
//
// With --settings, reads and writes the settings instead, and prints what
// they held and what the user was told.
#include "Files/FileWalker.h"
#include "ImportantItems/ArchiveListing.h"
#include "ImportantItems/ContentContext.h"
#include "ImportantItems/TextPreview.h"
#include "Platform/MediaInfo.h"
#include "Platform/MountVisibility.h"
#include "Platform/PrivateFolderNotice.h"
#include "Platform/RegularFile.h"
#include "Platform/Thumbnails.h"
#include "Platform/UserDefaults.h"
#include "Search/DocumentText.h"
#include "Search/MetadataPredicate.h"
#include "Search/MetadataQuery.h"

#include <QGuiApplication>
#include <QSet>
#include <QTimer>

#include <cstdio>

namespace {

void readEverywayOnce(const QString& path)
{
    (void)kv::TextPreview::load(path);
    (void)kv::ArchiveListing::list(path);
    (void)kv::extractDocumentText(path, 100'000);
    (void)kv::ContentContext::readTexts(path);
    (void)kv::RegularFile::mimeTypeOf(path);
    (void)kv::Thumbnails::thumbnail(path, 128);
    (void)kv::Thumbnails::picture(path, QSize(256, 256));
    (void)kv::Thumbnails::renderPdfPage(path, 0, QSize(64, 64));
    (void)kv::readMediaAttributes(path);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The machine's own drives are no part of the home under test.
    kv::MountVisibility::install([](const QString& mountPoint) { return mountPoint == QLatin1String("/"); });
    if (app.arguments().size() < 2)
        return 2;
    const QString root = app.arguments().at(1);
    if (root == QLatin1String("--settings")) {
        kv::UserDefaults& defaults = kv::UserDefaults::standard();
        std::printf("hasCompletedSetup=%s\nAIEndpointURL=%s\n",
                    defaults.boolean(QStringLiteral("hasCompletedSetup"), false) ? "true" : "false",
                    qPrintable(defaults.string(QStringLiteral("AIEndpointURL"), QString())));
        defaults.setValue(QStringLiteral("hostileProbe"), 1);
        defaults.flush();
        std::printf("told: %s\ndone\n", qPrintable(kv::PrivateFolderNotice::shared().told().join(QLatin1Char(' '))));
        return 0;
    }

    QSet<QString> files;
    kv::WalkOptions walk;
    // What the scans hand the readers, files; and the named pipes, each
    // standing for a file swapped for a pipe between the walk and the read.
    // A link is never handed on: the links are there for the walks, which
    // must not follow them.
    walk.visit = [&](const kv::WalkEntry& e) {
        if (!e.isDir && !e.isSymlink)
            files.insert(e.filePath());
    };
    kv::FileWalker::walk(root, walk);

    kv::MetadataQuery query;
    query.setPredicate(kv::MetadataPredicate::orOf(
        {kv::MetadataPredicate::nameLike(QStringLiteral("*")), kv::MetadataPredicate::textContains(QStringLiteral("tax"))}));
    query.setSearchScopes({root});
    QObject::connect(&query, &kv::MetadataQuery::didFinishGathering, &app, [&] {
        for (const kv::MetadataItem& item : query.results())
            files.insert(item.path);
        QStringList sorted(files.begin(), files.end());
        sorted.sort();
        for (const QString& path : sorted)
            readEverywayOnce(path);
        std::printf("done %lld\n", static_cast<long long>(sorted.size()));
        app.quit();
    });
    if (!query.startQuery())
        return 1;
    return app.exec();
}
