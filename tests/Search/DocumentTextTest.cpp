/*
 * Feeds text extraction small documents built in a temporary home and compares the text, the
 * readable and truncated flags and the error that come back. Tests write a file from raw bytes, as
 * a generated PDF or as a zip with chosen entries, then call the extractor with a character cap.
 * Two of them install a fault hook that puts a named pipe in the document's place in mid-call; a
 * scope guard takes the hook out again before the locals it refers to are gone. The legacy Word
 * tests run shell scripts in place of real converters by pointing PATH at their own folder, and
 * put PATH back afterwards.
 */
#include "Search/DocumentText.h"
#include "ImportantItems/PreviewFixtures.h"
#include "Files/FaultHook.h"
#include "Platform/Paths.h"
#include "Platform/Process.h"
#include "support/Fifo.h"
#include "support/OpenWatch.h"
#include "support/TempHome.h"
#include "support/WordFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QStringEncoder>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>


namespace {

// The fixture wants a list of lines for each page, so each string becomes a page with a single
// line: {"a", "b"} gives two pages.
void writePdf(const QString& path, const QStringList& pages)
{
    QList<QStringList> lines;
    for (const QString& p : pages)
        lines << QStringList{p};
    kvtest::writePdf(path, lines);
}

// Entry names are given as UTF-8 bytes so that tests can write plain literals; the data goes
// through unchanged and the entries keep their order.
void writeZip(const QString& path, const QList<QPair<QByteArray, QByteArray>>& entries)
{
    QList<QPair<QString, QByteArray>> files;
    for (const auto& [name, data] : entries)
        files.append({QString::fromUtf8(name), data});
    kvtest::writeZip(path, files);
}

// Declares the w prefix around the given paragraphs. Without that declaration a namespace-aware
// XML reader stops at the first w: tag, and the test would fail for the wrong reason.
QByteArray docxBody(const QByteArray& paragraphs)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
           "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
           paragraphs + "</w:body></w:document>";
}

// GoogleTest builds a new fixture for each test, so each one has its own TempHome. write() creates
// a file and returns its path, while path() only spells a name in the same folder, which also
// serves for files that must not exist yet.
class DocumentTextTest : public ::testing::Test {
protected:
    kvtest::TempHome home;
    // The folder has to exist before a test body runs: calls such as mkfifo and rename do not
    // create missing parents.
    DocumentTextTest() { home.mkdir("docs"); }
    QString write(const QString& name, const QByteArray& bytes) { return home.writeFile("docs/" + name, bytes); }
    QString path(const QString& name) const { return home.path() + "/docs/" + name; }
};

TEST_F(DocumentTextTest, KindsAreJudgedByExtension)
{
    // Upper-case "B.TXT" and "l.ODS" are in the list because letter case must not matter.
    for (const char* yes : {"a.txt", "B.TXT", "c.md", "d.markdown", "e.pdf", "f.RTF", "g.docx", "h.pages", "i.doc", "j.text",
                            "k.odt", "l.ODS", "m.odp"})
        EXPECT_TRUE(kv::canExtractDocumentText(QString::fromLatin1(yes))) << yes;
    // "docx" is a bare name without a dot, and in "c.doc.zip" only the last suffix counts, so
    // neither is taken for a Word file.
    for (const char* no : {"a.xlsx", "b.png", "docx", "c.doc.zip", "d", ".hidden"})
        EXPECT_FALSE(kv::canExtractDocumentText(QString::fromLatin1(no))) << no;
    // The bytes are plain text, yet the extension alone refuses them, and the refusal comes with a
    // reason.
    const kv::DocumentText other = kv::extractDocumentText(write("x.png", "not text"), 100);
    EXPECT_FALSE(other.readable);
    EXPECT_FALSE(other.error.isEmpty());
}

TEST_F(DocumentTextTest, PlainTextInItsEncoding)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QString expected;
    };
    // The encoder puts the byte order mark in front of its first output. That mark is what tells
    // these bytes from one-byte text.
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringEncoder::Flag::WriteBom);
    // Naming QByteArray as the type matters: encode() returns a lazy object that does its work
    // only when converted.
    const QByteArray utf16Bytes = utf16.encode(QStringLiteral("Reisepass für Zoë"));
    // A byte order mark is used up and never shows in the text, so the bytes of "bom.md" give just
    // "# Title". In "latin1.txt" the byte e9 would open a longer UTF-8 sequence, but a space
    // follows, so the UTF-8 reading fails. An empty file is a success with empty text, not an
    // error.
    const Case cases[] = {
        {"utf8.txt", "Passport of Zo\xc3\xab\nline two", QStringLiteral("Passport of Zoë\nline two")},
        {"bom.md", "\xef\xbb\xbf# Title", QStringLiteral("# Title")},
        {"utf16.txt", utf16Bytes, QStringLiteral("Reisepass für Zoë")},
        // Not UTF-8: read in the legacy Western encoding rather than lost.
        {"latin1.txt", "Caf\xe9 receipt", QStringLiteral("Café receipt")},
        {"empty.txt", "", QString()},
    };
    for (const Case& c : cases) {
        const kv::DocumentText d = kv::extractDocumentText(write(c.name, c.bytes), 1000);
        EXPECT_TRUE(d.readable) << c.name << d.error.toStdString();
        EXPECT_EQ(d.text, c.expected) << c.name;
        EXPECT_FALSE(d.truncated) << c.name;
    }
    // The length of 8 is passed because the data holds zero bytes; without it the array would end
    // after "PNG" and lose the part that marks it as binary.
    const kv::DocumentText binary = kv::extractDocumentText(write("binary.txt", QByteArray("\x89PNG\0\0\xff\xfe", 8)), 1000);
    EXPECT_FALSE(binary.readable);
    EXPECT_FALSE(binary.error.isEmpty());
}

TEST_F(DocumentTextTest, TextStopsAtTheCap)
{
    // 3 MiB of text against a cap of 1000 characters: only the cap is kept.
    const QString big = home.writeFile("docs/big.txt", 3 << 20, 'a');
    const kv::DocumentText d = kv::extractDocumentText(big, 1000);
    EXPECT_TRUE(d.readable);
    // A cut is not a failure: readable stays true, and this flag alone tells the caller that there
    // was more.
    EXPECT_TRUE(d.truncated);
    EXPECT_EQ(d.text.size(), 1000);

    // A cut never splits a character that takes two UTF-16 units.
    QByteArray emoji;
    for (int i = 0; i < 10; ++i)
        emoji += "\xf0\x9f\x98\x80";
    // Each emoji takes 4 bytes in UTF-8 and 2 units in UTF-16, so the file holds 20 units. With a
    // cap of 5, two emojis fill 4 units and the fifth would be half a pair, so the result stops at
    // 4, one below the cap.
    const kv::DocumentText e = kv::extractDocumentText(write("emoji.txt", emoji), 5);
    EXPECT_TRUE(e.truncated);
    EXPECT_EQ(e.text.size(), 4);
    EXPECT_FALSE(e.text.back().isHighSurrogate());

    // Five characters against a cap of 5 is a complete read. Truncated may be set only when
    // something was really left out.
    const kv::DocumentText exact = kv::extractDocumentText(write("exact.txt", "abcde"), 5);
    EXPECT_EQ(exact.text, QStringLiteral("abcde"));
    EXPECT_FALSE(exact.truncated);
}

TEST_F(DocumentTextTest, MissingFilesFoldersAndPipesAreNotRead)
{
    EXPECT_FALSE(kv::extractDocumentText(path("missing.txt"), 100).readable);
    // A folder named like a text file passes the extension test, so only a look at the file type
    // can refuse it.
    home.mkdir("docs/folder.txt");
    EXPECT_FALSE(kv::extractDocumentText(path("folder.txt"), 100).readable);
    // A named pipe would block a reader forever.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.txt")).constData(), 0600), 0);
    const kv::DocumentText pipe = kv::extractDocumentText(path("pipe.txt"), 100);
    EXPECT_FALSE(pipe.readable);
    // This wording belongs to a pipe that was there from the start. The next test expects another
    // message for one that arrives later.
    EXPECT_EQ(pipe.error, QStringLiteral("not a regular file"));
}

// A document swapped for a named pipe after it was looked at, as anyone
// who can write to a shared folder could do during a search: every reader
// gives up at once, with nothing read, instead of waiting for a writer.
TEST_F(DocumentTextTest, APipeSwappedInAfterTheCheckIsNotWaitedOn)
{
    // One document for each format, so that every reader meets the swap. The contents are valid,
    // which leaves the pipe as the only cause for a failure.
    writePdf(path("a.pdf"), {QStringLiteral("passport")});
    write("b.rtf", "{\\rtf1 passport}");
    writeZip(path("c.docx"), {{"word/document.xml", docxBody("<w:p><w:r><w:t>passport</w:t></w:r></w:p>")}});
    writeZip(path("d.odt"), {{"content.xml", "<office:document-content/>"}});
    writeZip(path("e.pages"), {{"index.xml", "<sl:document/>"}});
    write("f.txt", "passport");
    write("g.doc", kvtest::wordDocument("passport"));
    QString swapped;
    // The hook runs inside the extraction call, with the document's path as the subject. The path
    // is noted only once the pipe has really been made, so a swap that failed cannot pass for a
    // successful one.
    kv::FaultHook::install([&swapped](const QString& point, const QString& subject) {
        if (point == QLatin1String("documentText.checked") && kvtest::makeFifo(subject))
            swapped = subject;
    });
    // The hook holds a reference to swapped. The guard is declared after that variable and so runs
    // before it is destroyed, also when the test leaves early.
    const auto uninstall = qScopeGuard([] { kv::FaultHook::install({}); });
    for (const char* name : {"a.pdf", "b.rtf", "c.docx", "d.odt", "e.pages", "f.txt", "g.doc"}) {
        SCOPED_TRACE(name);
        // Cleared so that the check below speaks for this file and not for the one before.
        swapped.clear();
        // The .txt file goes through extractPlainText and the others through extractDocumentText,
        // so both entry points are put to the test.
        const kv::DocumentText d = kvtest::withoutWaitingOnPipe(path(name), [&] {
            return QString::fromLatin1(name).endsWith(".txt") ? kv::extractPlainText(path(name), 100)
                                                              : kv::extractDocumentText(path(name), 100);
        });
        EXPECT_EQ(swapped, path(name)) << "the file was swapped between the check and the read";
        EXPECT_FALSE(d.readable);
        EXPECT_TRUE(d.text.isEmpty());
        // The prefix shows where the refusal came from: the earlier check had passed, and it was
        // opening the file that failed.
        EXPECT_EQ(d.error, QStringLiteral("cannot open the file: Not a regular file"));
    }
}

// The .doc converters read the file that was opened and checked, not its
// name: a named pipe put there once it is open is never opened by them, and
// the text still comes from the document.
TEST_F(DocumentTextTest, WordConvertersReadTheFileThatWasOpened)
{
    // Unlike LegacyWordTest, this one needs the real converters, since the point is how they
    // themselves reach the document.
    if (kv::findExecutable("antiword").isEmpty() || kv::findExecutable("catdoc").isEmpty())
        GTEST_SKIP() << "antiword and catdoc are not both installed";
    const QString doc = write("contract.doc", kvtest::wordDocument("Contract for the passport office"));
    // A first run without any swap shows that the document converts at all, so a failure further
    // down can be put on the swap.
    kv::DocumentText d = kv::extractDocumentText(doc, 1000);
    ASSERT_TRUE(d.readable) << d.error.toStdString();
    EXPECT_EQ(d.text.trimmed(), QStringLiteral("Contract for the passport office"));

    bool swapped = false;
    // This point comes later than "documentText.checked": the file is already open, and only its
    // name is given to the pipe. An open descriptor keeps leading to the old contents whatever
    // happens to the name.
    kv::FaultHook::install([&](const QString& point, const QString& subject) {
        if (point == QLatin1String("documentText.opened") && subject == doc)
            swapped = kvtest::makeFifo(doc);
    });
    const auto uninstall = qScopeGuard([] { kv::FaultHook::install({}); });
    kvtest::OpenWatch watch;
    // Set up before the extraction starts, because the pipe appears in the middle of it.
    watch.watchPipe(doc);
    d = watch.run([&] { return kv::extractDocumentText(doc, 1000); });
    // If the hook never fired, the two checks after this would hold without having tested
    // anything.
    EXPECT_TRUE(swapped);
    EXPECT_TRUE(watch.opened().isEmpty()) << "a converter opened the name";
    ASSERT_TRUE(d.readable) << d.error.toStdString();
    EXPECT_EQ(d.text.trimmed(), QStringLiteral("Contract for the passport office"));
}

// A name is the file's own bytes: one that is not UTF-8 is read as any other.
TEST_F(DocumentTextTest, NamesThatAreNotUtf8AreRead)
{
    const QString folder = home.path() + "/docs/";
    const auto named = [&folder](const char* ext) {
        // The byte e9 followed by a space is not valid UTF-8, and ff never occurs in it.
        // fromNative() has to carry such bytes in a QString so that toNative() gives back exactly
        // the same ones, or the rename and the later read would mean different files.
        return folder + kv::Paths::fromNative(QByteArray("caf\xE9 \xFF.") + ext);
    };
    // Made under a plain name, then renamed to the bytes: Qt's own file
    // names cannot carry them.
    writePdf(path("plain.pdf"), {QStringLiteral("passport")});
    write("plain.txt", "passport \xC3\xA9");
    write("plain.rtf", "{\\rtf1 passport}");
    // The temporary home cannot remove names Qt cannot spell.
    const auto removeThem = qScopeGuard([&named] {
        // The guard is in place before the first rename. Unlinking a name that does not exist
        // merely fails, so it also works when the test stops halfway through the renames.
        for (const char* ext : {"txt", "rtf", "pdf"})
            ::unlink(kv::Paths::toNative(named(ext)).constData());
    });
    for (const char* ext : {"txt", "rtf", "pdf"})
        ASSERT_EQ(::rename(kv::Paths::toNative(path(QStringLiteral("plain.") + ext)).constData(),
                           kv::Paths::toNative(named(ext)).constData()), 0);
    for (const char* ext : {"txt", "rtf", "pdf"}) {
        SCOPED_TRACE(ext);
        const kv::DocumentText d = kv::extractDocumentText(named(ext), 100);
        EXPECT_TRUE(d.readable) << d.error.toStdString();
        // Only the word is looked for, because the three files do not hold identical text: the
        // .txt has an extra "é" after it.
        EXPECT_TRUE(d.text.contains(QStringLiteral("passport")));
    }
}

TEST_F(DocumentTextTest, PdfTextOfEveryPage)
{
    writePdf(path("scan.pdf"), {QStringLiteral("Passport renewal form"), QStringLiteral("Second page invoice")});
    const kv::DocumentText d = kv::extractDocumentText(path("scan.pdf"), 10000);
    ASSERT_TRUE(d.readable) << d.error.toStdString();
    EXPECT_TRUE(d.text.contains(QStringLiteral("Passport renewal form")));
    EXPECT_TRUE(d.text.contains(QStringLiteral("Second page invoice")));
    // Pages must come out in order. The two checks above matter here: a missing "Passport" would
    // give index -1, and this comparison would hold all the same.
    EXPECT_LT(d.text.indexOf(QStringLiteral("Passport")), d.text.indexOf(QStringLiteral("Second")));
    // Line ends are expected as plain newlines, whatever the PDF library puts between lines and
    // pages.
    EXPECT_FALSE(d.text.contains(QChar('\r')));

    // "Passport" has 8 letters, so the cap falls exactly at the end of the first word.
    const kv::DocumentText cut = kv::extractDocumentText(path("scan.pdf"), 8);
    EXPECT_TRUE(cut.truncated);
    EXPECT_EQ(cut.text, QStringLiteral("Passport"));

    // The extension picks the PDF reader, and a file it cannot parse is an error; its words are
    // not taken as plain text instead.
    const kv::DocumentText fake = kv::extractDocumentText(write("fake.pdf", "just words, no PDF"), 1000);
    EXPECT_FALSE(fake.readable);
    EXPECT_FALSE(fake.error.isEmpty());
}

TEST_F(DocumentTextTest, RtfBodyTextWithoutMarkup)
{
    struct Case {
        const char* label;
        // Kept as bytes because RTF mixes text with raw data: \bin3 is followed by three bytes
        // that have to be skipped by count, not parsed.
        QByteArray rtf;
        QString expected;
    };
    const Case cases[] = {
        {"tables and fonts are left out",
         "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}{\\colortbl;\\red255\\green0\\blue0;}"
         "{\\*\\generator Writer;}\\f0\\fs24 Tax return 2023\\par Second line}",
         QStringLiteral("Tax return 2023\nSecond line")},
        {"escapes, code page bytes and tabs",
         "{\\rtf1\\ansi\\ansicpg1252 Caf\\'e9 \\{braces\\}\\tab back\\\\slash\\line end}",
         QStringLiteral("Café {braces}\tback\\slash\nend")},
        {"unicode with its stand-in skipped",
         "{\\rtf1\\uc1 Zo\\u235?\\uc2 \\u8212\\'97\\'97 done}",
         QStringLiteral("Zoë\u2014 done")},
        {"fields keep their result, not their instruction",
         "{\\rtf1 See {\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt the site}} now}",
         QStringLiteral("See the site now")},
        {"pictures and binary data are skipped",
         "{\\rtf1 A{\\pict\\pngblip 89504e47}B\\bin3 \x01\x02\x03" "C}",
         QStringLiteral("ABC")},
        {"another code page",
         "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'e0\\'f1\\'ef\\'ee\\'f0\\'f2}",
         QStringLiteral("Паспорт")},
    };
    for (const Case& c : cases) {
        const kv::DocumentText d = kv::extractDocumentText(write("doc.rtf", c.rtf), 1000);
        EXPECT_TRUE(d.readable) << c.label;
        EXPECT_EQ(d.text, c.expected) << c.label;
    }
    // Without the RTF opening the file is refused, even though its bytes would read well as plain
    // text.
    const kv::DocumentText notRtf = kv::extractDocumentText(write("plain.rtf", "hello"), 1000);
    EXPECT_FALSE(notRtf.readable);

    QByteArray long_ = "{\\rtf1 ";
    long_ += QByteArray(5000, 'w') + "}";
    // The cap counts characters of text, not bytes of the file: the 7 bytes of "{\rtf1 " take
    // nothing from it, and 100 letters come back.
    const kv::DocumentText cut = kv::extractDocumentText(write("long.rtf", long_), 100);
    EXPECT_TRUE(cut.truncated);
    EXPECT_EQ(cut.text.size(), 100);
}

// Reading a document for the search leaves its "Last Opened" date (its
// access time) where it was, for every kind of document.
TEST_F(DocumentTextTest, ReadingLeavesTheLastOpenedDateAlone)
{
    writePdf(path("scan.pdf"), {QStringLiteral("Passport renewal form")});
    writeZip(path("letter.docx"), {{"word/document.xml", docxBody("<w:p><w:r><w:t>contract</w:t></w:r></w:p>")}});
    write("notes.txt", "plain words");
    write("memo.rtf", "{\\rtf1\\ansi memo text}");
    for (const char* name : {"scan.pdf", "letter.docx", "notes.txt", "memo.rtf"}) {
        const QByteArray native = QFile::encodeName(path(name));
        // Long ago: any read would move it (the kernel's relatime rule).
        const timespec times[2] = {{1'700'000'000, 0}, {1'700'000'000, 0}};
        // The first time is the access time and the second the modification time. Under relatime a
        // read moves the access time when it is not later than the modification time or is over a
        // day old, and both are true here. They are set after the file is written, right before
        // the extraction.
        ASSERT_EQ(::utimensat(AT_FDCWD, native.constData(), times, 0), 0) << name;
        const kv::DocumentText d = kv::extractDocumentText(path(name), 1000);
        EXPECT_TRUE(d.readable) << name << ": " << d.error.toStdString();
        struct stat st {};
        // stat() reads the file's record and not its contents, so looking at the access time does
        // not change it.
        ASSERT_EQ(::stat(native.constData(), &st), 0);
        EXPECT_EQ(st.st_atim.tv_sec, 1'700'000'000) << name;
    }
}

TEST_F(DocumentTextTest, WordDocumentParagraphs)
{
    // Runs within a paragraph are joined as they are, so "Employment " and "contract" meet at the
    // space the first one carries. A w:tab becomes a tab, a w:br a newline, and the end of each
    // paragraph adds a newline, which is why the expected text ends with one. Text marked as
    // deleted stays out.
    writeZip(path("letter.docx"),
             {{"[Content_Types].xml", "<Types/>"},
              {"word/document.xml",
               docxBody("<w:p><w:r><w:t>Employment </w:t></w:r><w:r><w:t>contract</w:t></w:r></w:p>"
                        "<w:p><w:r><w:t>Name</w:t><w:tab/><w:t>Zoë</w:t><w:br/><w:t>Signed</w:t></w:r>"
                        "<w:del><w:r><w:delText>removed words</w:delText></w:r></w:del></w:p>")}});
    const kv::DocumentText d = kv::extractDocumentText(path("letter.docx"), 1000);
    ASSERT_TRUE(d.readable) << d.error.toStdString();
    EXPECT_EQ(d.text, QStringLiteral("Employment contract\nName\tZoë\nSigned\n"));

    // "Employment" has 10 letters, so the cut falls inside the paragraph, right before the space.
    const kv::DocumentText cut = kv::extractDocumentText(path("letter.docx"), 10);
    EXPECT_TRUE(cut.truncated);
    EXPECT_EQ(cut.text, QStringLiteral("Employment"));
}

// OpenDocument files: the body of content.xml, whatever the document kind;
// styles, metadata and other entries are never read as text.
TEST_F(DocumentTextTest, OpenDocumentBodies)
{
    // Ends just inside the opened office:body, which the tail closes, so a case supplies only what
    // lies between. "Heading style" stands before the body and would show up in the text if the
    // reader began too early.
    const QByteArray head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\">"
        "<office:automatic-styles><style>Heading style</style></office:automatic-styles><office:body>";
    const QByteArray tail = "</office:body></office:document-content>";
    struct Case { QString name; QByteArray body; QString text; };
    // Every paragraph or heading adds a newline at its end, and every table cell a tab: the cell
    // "Rent" gives "Rent\n\t" and the next one "950\n\t", with nothing more for the end of the
    // row. A text:s with a count of 3 gives three spaces.
    const QList<Case> cases = {
        {"letter.odt",
         "<office:text><text:h>Tenancy</text:h><text:p>Rent<text:s text:c=\"3\"/>due<text:tab/>"
         "<text:span>Zoë</text:span><text:line-break/>Signed</text:p></office:text>",
         "Tenancy\nRent   due\tZoë\nSigned\n"},
        {"budget.ods",
         "<office:spreadsheet><table:table><table:table-row><table:table-cell><text:p>Rent</text:p>"
         "</table:table-cell><table:table-cell><text:p>950</text:p></table:table-cell></table:table-row>"
         "</table:table></office:spreadsheet>",
         "Rent\n\t950\n\t"},
        {"talk.odp",
         "<office:presentation><draw:page><draw:frame><draw:text-box><text:p>Quarterly passport review</text:p>"
         "</draw:text-box></draw:frame></draw:page></office:presentation>",
         "Quarterly passport review\n"},
    };
    for (const Case& c : cases) {
        // All three files carry the same mimetype entry, so the result cannot depend on it.
        // styles.xml comes before content.xml, so the entry has to be found by name and not by
        // position.
        writeZip(path(c.name), {{"mimetype", "application/vnd.oasis.opendocument.text"},
                                {"styles.xml", "<a>style words</a>"},
                                {"content.xml", head + c.body + tail}});
        const kv::DocumentText d = kv::extractDocumentText(path(c.name), 1000);
        ASSERT_TRUE(d.readable) << c.name.toStdString() << ": " << d.error.toStdString();
        EXPECT_EQ(d.text, c.text) << c.name.toStdString();
    }
    // A run of spaces cannot swell past the cap, and a file without its body is unreadable.
    writeZip(path("spaces.odt"), {{"content.xml", head + "<office:text><text:p>a<text:s text:c=\"999999999\"/>b</text:p>"
                                                         "</office:text>" + tail}});
    // The count asks for 999,999,999 spaces, about 2 GB in UTF-16. The cap has to hold while they
    // are being added; what is left is "a" and 99 spaces.
    const kv::DocumentText spaces = kv::extractDocumentText(path("spaces.odt"), 100);
    EXPECT_TRUE(spaces.truncated);
    EXPECT_EQ(spaces.text.size(), 100);
    writeZip(path("nobody.odt"), {{"styles.xml", "<a>passport</a>"}});
    // Without content.xml the words in styles.xml are no substitute.
    const kv::DocumentText missing = kv::extractDocumentText(path("nobody.odt"), 1000);
    EXPECT_FALSE(missing.readable);
    EXPECT_FALSE(missing.text.contains(QStringLiteral("passport")));
}

TEST_F(DocumentTextTest, ContainersWithoutTheirTextAreUnreadable)
{
    // Never taken as text: a zip's bytes, a stray file with the extension.
    writeZip(path("empty.docx"), {{"other.xml", "<a>passport</a>"}});
    write("fake.docx", "passport passport");
    writeZip(path("broken.docx"), {{"word/document.xml", "<w:document><w:body><w:p><w:t>text</w:p>"}});
    // Three different failures with one outcome: a zip without word/document.xml, a file that is
    // no zip at all, and XML that closes a paragraph while its text element is still open.
    for (const char* name : {"empty.docx", "fake.docx", "broken.docx"}) {
        const kv::DocumentText d = kv::extractDocumentText(path(QString::fromLatin1(name)), 1000);
        EXPECT_FALSE(d.readable) << name;
        EXPECT_FALSE(d.error.isEmpty()) << name;
        EXPECT_FALSE(d.text.contains(QStringLiteral("passport"))) << name;
    }
}

TEST_F(DocumentTextTest, PagesBodyOrPreview)
{
    writeZip(path("xml.pages"),
             {{"index.xml",
               "<sl:document xmlns:sl=\"http://developer.apple.com/namespaces/sl\" "
               "xmlns:sf=\"http://developer.apple.com/namespaces/sf\"><sf:styles><sf:s>Heading</sf:s></sf:styles>"
               "<sf:text-storage><sf:text-body><sf:p>Mortgage <sf:span>offer</sf:span></sf:p>"
               "<sf:p>Second<sf:tab/>para</sf:p></sf:text-body></sf:text-storage></sl:document>"}});
    // The older layout keeps its text in index.xml. Only the text body counts, so "Heading" from
    // the styles stays out; the nested span joins its paragraph, and each paragraph ends with a
    // newline.
    const kv::DocumentText xml = kv::extractDocumentText(path("xml.pages"), 1000);
    ASSERT_TRUE(xml.readable) << xml.error.toStdString();
    EXPECT_EQ(xml.text, QStringLiteral("Mortgage offer\nSecond\tpara\n"));

    // The fixture writes PDFs only to disk, so the file is made there first and its bytes are then
    // packed into the zip.
    writePdf(path("preview.pdf"), {QStringLiteral("Budget proposal")});
    QFile pdf(path("preview.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // There is no index.xml in this one, so the text has to come from the PDF preview.
    writeZip(path("new.pages"), {{"Index/Document.iwa", "\x00\x01binary"}, {"QuickLook/Preview.pdf", pdf.readAll()}});
    const kv::DocumentText preview = kv::extractDocumentText(path("new.pages"), 1000);
    ASSERT_TRUE(preview.readable) << preview.error.toStdString();
    EXPECT_TRUE(preview.text.contains(QStringLiteral("Budget proposal")));

    // With neither index.xml nor a preview, no text can be had and the file counts as unreadable.
    writeZip(path("bare.pages"), {{"Index/Document.iwa", "binary"}});
    EXPECT_FALSE(kv::extractDocumentText(path("bare.pages"), 1000).readable);
}

// Stands fake converters on PATH to check which one runs and how failures fall through.
class LegacyWordTest : public DocumentTextTest {
protected:
    // Read while the fixture is being built, before SetUp() replaces the variable. TearDown() also
    // runs after a failed assertion, so later tests get the real PATH back.
    QByteArray savedPath = qgetenv("PATH");
    QString bin;
    void SetUp() override
    {
        bin = home.mkdir("bin");
        // This folder is the whole PATH, so a converter exists only if a test has made one, even
        // on a machine with the real tools. It is also why the scripts call cat, sleep and yes by
        // their full paths.
        qputenv("PATH", QFile::encodeName(bin));
        write("old.doc", "\xd0\xcf\x11\xe0 binary word");
    }
    void TearDown() override { qputenv("PATH", savedPath); }
    // Writes an executable shell script under the converter's name; a second call with the same
    // name replaces the script. The file is closed before anything runs it, so that the buffered
    // text is on disk.
    void tool(const QString& name, const QByteArray& body)
    {
        const QString p = bin + "/" + name;
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + body + "\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

TEST_F(LegacyWordTest, AntiwordFirstThenCatdoc)
{
    // The document comes as the standard input, named "-".
    write("old.doc", "Contract text");
    // The loop keeps the last argument and exits with 2 unless it is "-". The script then copies
    // its input behind its own name, so the result tells both which tool ran and what it was
    // given.
    tool("antiword", "for a; do last=\"$a\"; done; [ \"$last\" = - ] || exit 2; printf 'antiword: '; exec /bin/cat");
    // This one would work too, so its text in the result would mean that the order is wrong.
    tool("catdoc", "printf 'catdoc text'");
    kv::DocumentText d = kv::extractDocumentText(path("old.doc"), 1000);
    ASSERT_TRUE(d.readable) << d.error.toStdString();
    EXPECT_EQ(d.text, QStringLiteral("antiword: Contract text"));

    // The second reads the document from its start, whatever the first read.
    tool("antiword", "/bin/cat >/dev/null; echo '- is not a Word Document.' >&2; exit 1");
    // The first tool has drained its input before failing. If both shared one file position,
    // catdoc would start at the end and print nothing after its prefix.
    tool("catdoc", "for a; do last=\"$a\"; done; [ \"$last\" = - ] || exit 2; printf 'catdoc: '; exec /bin/cat");
    d = kv::extractDocumentText(path("old.doc"), 1000);
    ASSERT_TRUE(d.readable);
    EXPECT_EQ(d.text, QStringLiteral("catdoc: Contract text"));
}

TEST_F(LegacyWordTest, HangingConverterIsStopped)
{
    // With exec the sleep takes the place of the shell, so stopping the process stops the sleep
    // itself and no child is left holding the output open.
    tool("antiword", "exec /bin/sleep 30");
    tool("catdoc", "exec /bin/sleep 30");
    QElapsedTimer t;
    t.start();
    const kv::DocumentText d = kv::extractDocumentText(path("old.doc"), 1000, 300);
    // Far above the limit of 300 to allow for a slow machine, yet far below the 30 seconds that
    // even one sleep would take.
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_FALSE(d.readable);
    // Both names must be in the error: a timeout of the first converter still lets the second have
    // its turn, and neither reason is lost.
    EXPECT_TRUE(d.error.contains(QStringLiteral("antiword timed out"))) << d.error.toStdString();
    EXPECT_TRUE(d.error.contains(QStringLiteral("catdoc timed out"))) << d.error.toStdString();
}

TEST_F(LegacyWordTest, EndlessOutputIsCappedAndNothingInstalledIsSaid)
{
    // This output never ends, so the call can return only by giving up on the converter once the
    // cap is full. That counts as a success with truncated text, not as a failed conversion.
    tool("antiword", "exec /usr/bin/yes passport");
    const kv::DocumentText d = kv::extractDocumentText(path("old.doc"), 500);
    ASSERT_TRUE(d.readable);
    EXPECT_TRUE(d.truncated);
    EXPECT_EQ(d.text.size(), 500);

    // Leaves the folder on PATH empty. The document itself is unchanged, so the error can only be
    // about the tools.
    QFile::remove(bin + "/antiword");
    const kv::DocumentText none = kv::extractDocumentText(path("old.doc"), 500);
    EXPECT_FALSE(none.readable);
    EXPECT_TRUE(none.error.contains(QStringLiteral("antiword is not installed")));
    EXPECT_TRUE(none.error.contains(QStringLiteral("catdoc is not installed")));
}

} // namespace
