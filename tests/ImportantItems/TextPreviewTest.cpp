#include "ImportantItems/ArchiveListing.h"
#include "ImportantItems/ContentContext.h"
#include "ImportantItems/TextPreview.h"
#include "PreviewFixtures.h"
#include "support/Fifo.h"
#include "support/TempHome.h"
#include "Platform/Thumbnails.h"
#include "Search/DocumentText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>

using namespace kv;

namespace {

class TextPreviewTest : public ::testing::Test {
protected:
    kvtest::TempHome home;
    QString write(const QString& name, const QByteArray& bytes) { return home.writeFile(name, bytes); }
};

} // namespace

TEST_F(TextPreviewTest, CutsAfterOneHundredThousandCharactersOnly)
{
    const QByteArray exact(100000, 'a');
    EXPECT_EQ(TextPreview::load(write("exact.txt", exact)).content, QString::fromLatin1(exact));

    const TextPreview::Result longer = TextPreview::load(write("longer.txt", exact + "b"));
    EXPECT_EQ(longer.content, QString::fromLatin1(exact) + "\n\n[... Truncated due to size ...]");
    EXPECT_TRUE(longer.errorMsg.isEmpty());
}

TEST_F(TextPreviewTest, CutCountsCharactersNotBytesOrUnits)
{
    // "é" as e + combining acute is one character of two code points; "😀" is two UTF-16 units.
    QByteArray combining;
    for (int i = 0; i < 100001; ++i)
        combining += "e\xCC\x81";
    const QString shown = TextPreview::load(write("combining.txt", combining)).content;
    ASSERT_TRUE(shown.endsWith(TextPreview::truncationNotice));
    EXPECT_EQ(shown.size() - TextPreview::truncationNotice.size(), 200000);

    QByteArray emoji;
    for (int i = 0; i < 100001; ++i)
        emoji += "\xF0\x9F\x98\x80";
    const QString cut = TextPreview::load(write("emoji.txt", emoji)).content;
    EXPECT_EQ(cut.left(cut.size() - TextPreview::truncationNotice.size()), QString::fromUtf8(emoji.left(400000)));
}

// Text that is not UTF-8 is legacy Western text (Windows-1252), read the
// way the search engine read it, so the preview and the snippets agree.
TEST_F(TextPreviewTest, InvalidUtf8ReadsAsWindows1252)
{
    const QString legacy = write("legacy.txt", "caf\xE9 \x80 \x93q\x94 na\xEFve");
    const QString expected = QString::fromUtf8("café € “q” naïve");
    EXPECT_EQ(TextPreview::load(legacy).content, expected);
    EXPECT_EQ(ContentContext::readTexts(legacy), QStringList{expected});
    EXPECT_EQ(kv::extractPlainText(legacy, 0).text, expected);
}

TEST_F(TextPreviewTest, ReadErrorsAndEmptyFiles)
{
    const TextPreview::Result missing = TextPreview::load(home.path() + "/gone.txt");
    EXPECT_TRUE(missing.errorMsg.startsWith("Error reading file: ")) << missing.errorMsg.toStdString();
    EXPECT_GT(missing.errorMsg.size(), QString("Error reading file: ").size());

    const TextPreview::Result empty = TextPreview::load(write("empty.txt", {}));
    EXPECT_TRUE(empty.errorMsg.isEmpty());
    EXPECT_TRUE(empty.content.isEmpty());
}

// A named pipe where a previewed file was never holds the loader: it says
// at once that the file cannot be read.
TEST_F(TextPreviewTest, APipeIsNotWaitedOn)
{
    for (const char* name : {"pipe.txt", "pipe.rtf"}) {
        SCOPED_TRACE(name);
        const QString fifo = home.path() + "/" + name;
        ASSERT_TRUE(kvtest::makeFifo(fifo));
        const TextPreview::Result r = kvtest::withoutWaitingOnPipe(fifo, [&] { return TextPreview::load(fifo); });
        EXPECT_EQ(r.errorMsg, QStringLiteral("Error reading file: Not a regular file"));
        EXPECT_TRUE(r.content.isEmpty());
    }
}

TEST_F(TextPreviewTest, RichDocumentsShowTheirText)
{
    const QString docx = home.path() + "/Report.DOCX";
    kvtest::writeDocx(docx, {"Passport number 12345", "Issued 2020"});
    const TextPreview::Result word = TextPreview::load(docx);
    EXPECT_TRUE(word.content.contains("Passport number 12345")) << word.content.toStdString();
    EXPECT_FALSE(word.content.contains("w:t"));

    const QString rtf = write("LETTER.RTF", "{\\rtf1\\ansi {\\b Tax} return\\par}");
    EXPECT_EQ(TextPreview::load(rtf).content.trimmed(), QStringLiteral("Tax return"));

    // An RTF without text falls back to its source.
    const QByteArray emptyRtf = "{\\rtf1\\ansi }";
    EXPECT_EQ(TextPreview::load(write("empty.rtf", emptyRtf)).content, QString::fromLatin1(emptyRtf));
}

TEST_F(TextPreviewTest, WordDocumentsAreNeverShownAsTheirBytes)
{
    // A .docx is a zip: without readable text it is reported, not decoded as letters.
    const QString docx = home.path() + "/Report.docx";
    kvtest::writeArchive(docx, "zip", {"word/", "word/nothing.bin"});
    const TextPreview::Result r = TextPreview::load(docx);
    EXPECT_TRUE(r.content.isEmpty());
    EXPECT_EQ(r.errorMsg, TextPreview::encodingError);
}

TEST_F(TextPreviewTest, ModelDropsResultOfEarlierPath)
{
    TextPreviewLoaderModel model;
    QSignalSpy spy(&model, &TextPreviewLoaderModel::stateChanged);
    model.setPath(write("first.txt", "first"));
    model.setPath(write("second.txt", "second"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.isLoading(); }, 20000));
    EXPECT_EQ(model.content(), QStringLiteral("second"));
    QTest::qWait(50);   // proves that nothing happens: the first file's late text does not land
    EXPECT_EQ(model.content(), QStringLiteral("second"));
}

// A found file's name where a link stands now (put there after the scan
// saw a file) is not followed by any reader of found files: the link could
// lead to any file of the user's. The same files read under their own names.
TEST_F(TextPreviewTest, ALinkPutWhereAFoundFileWasIsNeverFollowed)
{
    const QString secret = "seed phrase of the wallet";
    struct Case {
        QString name;
        std::function<void(const QString&)> make;
    };
    const Case cases[] = {
        {"notes.txt", [&](const QString& p) { kvtest::writeBytes(p, secret.toUtf8()); }},
        {"letter.docx", [&](const QString& p) { kvtest::writeDocx(p, {secret}); }},
        {"scan.pdf", [&](const QString& p) { kvtest::writePdf(p, {{secret}}); }},
        {"backup.zip", [&](const QString& p) { kvtest::writeArchive(p, "zip", {secret + ".txt"}); }},
        {"photo.png", [&](const QString& p) {
             QImage image(40, 20, QImage::Format_RGB32);
             image.fill(Qt::red);
             ASSERT_TRUE(image.save(p));
         }},
    };
    const QString linkRefusal = "A symbolic link stands at this name, and it is not followed";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString real = home.path() + "/Private/" + c.name;
        QDir().mkpath(home.path() + "/Private");
        QDir().mkpath(home.path() + "/Downloads");
        c.make(real);
        const QString found = home.path() + "/Downloads/" + c.name;
        ASSERT_TRUE(QFile::link(real, found));
        const QString ext = QFileInfo(c.name).suffix();
        const bool text = ext == "txt" || ext == "docx" || ext == "pdf";

        if (ext == "txt" || ext == "docx") {
            EXPECT_TRUE(TextPreview::load(real).content.contains(secret)) << "the file itself reads";
            const TextPreview::Result r = TextPreview::load(found);
            EXPECT_FALSE(r.content.contains(secret));
            EXPECT_EQ(r.errorMsg, "Error reading file: " + linkRefusal);
            EXPECT_TRUE(extractDocumentText(real, 1000).readable);
            const DocumentText d = extractDocumentText(found, 1000);
            EXPECT_FALSE(d.readable);
            EXPECT_FALSE(d.text.contains(secret));
        }
        if (text) {
            EXPECT_TRUE(ContentContext::readTexts(real).join(' ').contains(secret));
            EXPECT_FALSE(ContentContext::readTexts(found).join(' ').contains(secret));
        }
        if (ext == "zip") {
            EXPECT_TRUE(ArchiveListing::list(real).ok);
            EXPECT_FALSE(ArchiveListing::list(found).ok);
        }
        if (ext == "png" || ext == "pdf") {
            EXPECT_FALSE(Thumbnails::thumbnail(real, 128).isNull());
            EXPECT_TRUE(Thumbnails::thumbnail(found, 128).isNull());
            EXPECT_TRUE(Thumbnails::picture(found, QSize(64, 64)).isNull());
        }
    }
}
