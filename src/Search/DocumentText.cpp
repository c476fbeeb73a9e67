/*
 * Pulls the text out of documents of several kinds, up to a cap, and reports a failure as a
 * message in the result. extractDocumentText() picks a reader by the name's extension once the
 * path has proved to be a regular file. The reader opens the file again and feeds a TextSink,
 * whose full flag stops the work early and becomes `truncated`. The zip-based kinds share one
 * streaming XML reader steered by rules, Pages can fall back to the PDF reader, and old Word files
 * go through an outside tool.
 */
#include "Search/DocumentText.h"

#include "Files/FaultHook.h"
#include "Platform/SysError.h"
#include "Platform/Paths.h"
#include "Platform/Process.h"
#include "Platform/RegularFile.h"
#include "Platform/UniqueFd.h"

#include <QBuffer>
#include <QFile>

#include <algorithm>
#include <QFileInfo>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <QXmlStreamReader>

#include <archive.h>
#include <archive_entry.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSet>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <fcntl.h>

namespace kv {
namespace {

// Collects text up to a fixed number of UTF-16 units and notes a cut.
class TextSink {
public:
    // The cap is expected to be above zero; the public functions replace zero or less by the
    // default before a sink is made.
    explicit TextSink(qsizetype cap) : m_cap(cap) {}
    bool full() const { return m_full; }
    void append(QStringView s)
    {
        if (m_full)
            return;
        const qsizetype room = m_cap - m_text.size();
        // Text that fits exactly does not set the full flag. With a cap of 5, "hello" leaves it
        // false and the next non-empty piece sets it, so `truncated` means that something was
        // really lost.
        if (s.size() <= room) {
            m_text += s;
            return;
        }
        qsizetype n = room;
        // A surrogate pair is not split. With a cap of 3, "ab" followed by a character beyond
        // U+FFFF would end in half of it, so only "ab" is kept.
        if (n > 0 && s[n - 1].isHighSurrogate())
            --n;
        m_text += s.left(n);
        m_full = true;
    }
    void append(QChar c) { append(QStringView(&c, 1)); }
    // Moves the text out, so it is the last call on a sink. `readable` is set even when no text
    // was found: an empty document is not a failure.
    DocumentText done()
    {
        DocumentText d;
        d.text = std::move(m_text);
        d.readable = true;
        d.truncated = m_full;
        return d;
    }

private:
    qsizetype m_cap;
    QString m_text;
    bool m_full = false;
};

// Sets only the error; the other fields keep their defaults.
DocumentText failure(const QString& error)
{
    DocumentText d;
    d.error = error;
    return d;
}

// ---- plain text -------------------------------------------------------------

constexpr qint64 kReadChunk = 1 << 20;

// Decodes the whole file (up to the sink's cap) with one decoder; false when
// the bytes are not valid in that encoding.
bool decodeInto(QFile& file, QStringDecoder& decoder, TextSink& sink)
{
    // The same open file may be decoded twice, and the first attempt has moved the position.
    file.seek(0);
    // Stops once the sink is full, so a long text is judged only by the bytes read until then.
    while (!sink.full()) {
        // No bigger than what is left: a buffer of the whole chunk for a
        // small file costs more than reading it.
        const qint64 left = file.size() - file.pos();
        // A file of 10 bytes asks for 4096, one of 5 MiB for 1 MiB at a time. Because of the lower
        // bound, a file that reports a size of 0 but has content is still read.
        const QByteArray chunk = file.read(std::clamp<qint64>(left + 1, 4096, kReadChunk));
        if (chunk.isEmpty())
            break;
        // The decoder keeps its state between chunks, so a character whose bytes lie on both sides
        // of a chunk's edge comes out whole.
        const QString part = decoder.decode(chunk);
        if (decoder.hasError())
            return false;
        sink.append(part);
    }
    return true;
}

// The legacy encoding a file without valid UTF-8 is tried in: the locale's own
// when it is not UTF-8, else Windows-1252, the usual encoding of old Western text.
QByteArray legacyEncodingName()
{
    const QByteArray codeset = nl_langinfo(CODESET);
    const QByteArray lower = codeset.toLower();
    // "ANSI_X3.4-1968" is the C library's name for plain ASCII in the C locale. It could decode
    // nothing that UTF-8 had not already taken.
    if (!codeset.isEmpty() && lower != "utf-8" && lower != "utf8" && lower != "ansi_x3.4-1968")
        return codeset;
    return "windows-1252";
}

// Documents are read without moving their "Last Opened" date, and only
// when what is open is a regular file: a named pipe put in a document's
// place since it was looked at must not hold the reader.
QString openErrorText(const QString& why) { return QStringLiteral("cannot open the file: ") + why; }

// Returns the reason for a failure, or nothing when `file` is open. O_NOFOLLOW makes the open fail
// when the last component is a symbolic link.
std::optional<QString> openQuietly(QFile& file, const QString& path)
{
    QString why;
    if (RegularFile::openForReading(file, path, &why, O_NOFOLLOW))
        return std::nullopt;
    return openErrorText(why);
}

DocumentText readPlainText(const QString& path, qsizetype cap)
{
    QFile file;
    if (const auto why = openQuietly(file, path))
        return failure(*why);
    // Peeking leaves the position alone. These bytes serve both the search for a byte-order mark
    // and the test for binary content.
    const QByteArray head = file.peek(4096);
    const std::optional<QStringConverter::Encoding> bom = QStringConverter::encodingForData(head);
    {
        // This sink lives only in the block: a failed attempt leaves part of the text in it, and
        // the legacy attempt must start empty.
        TextSink sink(cap);
        QStringDecoder utf(bom.value_or(QStringConverter::Utf8));
        if (decodeInto(file, utf, sink))
            return sink.done();
    }
    // The mark already names the encoding, so bytes that contradict it are not tried in another
    // one.
    if (bom)
        return failure(QStringLiteral("the text does not match its byte-order mark"));
    // Tested only after the first attempt, because UTF-16 text is full of zero bytes and is
    // rightly taken above by its mark. It has to come before the legacy attempt, since a
    // single-byte encoding accepts nearly any bytes.
    if (head.contains('\0'))
        return failure(QStringLiteral("not a text file (binary content)"));
    TextSink sink(cap);
    QStringDecoder legacy(legacyEncodingName().constData());
    // A lone byte E9 is not valid UTF-8 and gets here; Windows-1252 reads it as "é".
    if (!legacy.isValid() || !decodeInto(file, legacy, sink))
        return failure(QStringLiteral("the text is neither UTF-8 nor in the locale's encoding"));
    return sink.done();
}

// ---- PDF --------------------------------------------------------------------

QString pdfErrorText(QPdfDocument::Error e)
{
    switch (e) {
    case QPdfDocument::Error::FileNotFound: return QStringLiteral("the file was not found");
    case QPdfDocument::Error::InvalidFileFormat: return QStringLiteral("not a readable PDF");
    case QPdfDocument::Error::IncorrectPassword: return QStringLiteral("the PDF is protected by a password");
    case QPdfDocument::Error::UnsupportedSecurityScheme: return QStringLiteral("the PDF uses an unsupported encryption");
    default: return QStringLiteral("the PDF could not be read");
    }
}

DocumentText readPdf(const QString& path, qsizetype cap)
{
    QPdfDocument doc;
    QFile file;
    if (const auto why = openQuietly(file, path))
        return failure(*why);
    // A whole file at hand loads at once.
    doc.load(&file);
    QPdfDocument::Error err = QPdfDocument::Error::None;
    // A document that is not ready but names no error is given one, so a failed load can't pass
    // for a PDF without text.
    if (doc.status() != QPdfDocument::Status::Ready)
        err = doc.error() != QPdfDocument::Error::None ? doc.error() : QPdfDocument::Error::Unknown;
    if (err != QPdfDocument::Error::None)
        return failure(pdfErrorText(err));
    TextSink sink(cap);
    // The cap is tested before each page, so the remaining pages of a long PDF are not extracted.
    for (int page = 0; page < doc.pageCount() && !sink.full(); ++page) {
        if (page > 0)
            sink.append(QChar('\n'));
        QString text = doc.getAllText(page).text();
        // The pair goes first: replacing single returns before it would turn "a\r\nb" into two
        // line breaks.
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(QChar('\r'), QChar('\n'));
        sink.append(text);
    }
    return sink.done();
}

// ---- RTF --------------------------------------------------------------------

// A small reader of RTF: it keeps the body text and leaves out font tables,
// pictures, fields' instructions and other destinations that hold no prose.
class RtfReader {
public:
    // Text reaches the sink in two ways: body bytes gather in m_bytes and are decoded by the run,
    // while characters named by control words go through put(). The pending bytes must therefore
    // be flushed before each put(), or the text would come out of order. The device must outlive
    // the reader, and read() is meant for one call.
    RtfReader(QIODevice& in, qsizetype cap) : m_in(in), m_sink(cap) {}

    DocumentText read()
    {
        skipLeadingSpace();
        // Only peeked at: the loop has to meet the opening brace itself, so that the stack gets an
        // entry for the document's own group.
        if (m_in.peek(5) != "{\\rtf")
            return failure(QStringLiteral("not an RTF document"));
        setCodepage(1252);
        int c;
        while (!m_sink.full() && (c = get()) >= 0) {
            switch (c) {
            case '{':
                flushBytes();
                // The new group starts with the outer one's settings, and the copy on the stack
                // brings them back at the closing brace. That is how a skipped destination ends
                // with its group.
                m_stack.push_back(m_state);
                break;
            case '}':
                flushBytes();
                if (m_stack.empty())
                    return m_sink.done();  // trailing bytes after the document
                m_state = m_stack.back();
                m_stack.pop_back();
                break;
            case '\\':
                controlSequence();
                break;
            // Line breaks in the file merely lay out the RTF source; those of the text come from
            // control words such as \par.
            case '\r':
            case '\n':
                break;
            default:
                plainByte(char(c));
                break;
            }
        }
        // A document that ends without its closing brace still gives the text gathered so far.
        flushBytes();
        return m_sink.done();
    }

private:
    struct State {
        bool skip = false;
        int unicodeSkip = 1;
    };

    int get()
    {
        if (m_pos == m_buf.size()) {
            m_buf = m_in.read(64 * 1024);
            m_pos = 0;
            if (m_buf.isEmpty())
                return -1;
        }
        // The cast keeps a byte of FF at 255, apart from the -1 that means the end.
        return uchar(m_buf[m_pos++]);
    }
    int peek()
    {
        const int c = get();
        // One step back is possible even after a refill, since get() has just moved the position
        // to at least 1.
        if (c >= 0)
            --m_pos;
        return c;
    }
    // Works on the device, not on m_buf, so it must run before the first get() has read ahead.
    void skipLeadingSpace()
    {
        char c;
        while (m_in.peek(&c, 1) == 1 && (c == ' ' || c == '\r' || c == '\n' || c == '\t'))
            m_in.getChar(&c);
    }

    void setCodepage(int cp)
    {
        // 65001 is the Windows number for UTF-8; 1251 gives "windows-1251". A page the decoder
        // doesn't know falls back to Windows-1252.
        const QByteArray name = cp == 65001 ? QByteArray("UTF-8") : "windows-" + QByteArray::number(cp);
        QStringDecoder d(name.constData());
        m_decoder = d.isValid() ? std::move(d) : QStringDecoder("windows-1252");
    }

    void put(QStringView s)
    {
        if (m_state.skip)
            return;
        if (m_pendingSkip > 0) {
            // Characters that stand in for a preceding \u character.
            const qsizetype n = std::min<qsizetype>(m_pendingSkip, s.size());
            m_pendingSkip -= int(n);
            s = s.mid(n);
        }
        m_sink.append(s);
    }
    void put(QChar c) { put(QStringView(&c, 1)); }

    void plainByte(char b)
    {
        if (m_state.skip)
            return;
        if (m_pendingSkip > 0) {
            --m_pendingSkip;
            return;
        }
        m_bytes.append(b);
    }
    void flushBytes()
    {
        if (m_bytes.isEmpty())
            return;
        const QString s = m_decoder.decode(m_bytes);
        m_bytes.clear();
        m_sink.append(s);
    }

    void controlSequence()
    {
        const int c = get();
        if (c < 0)
            return;
        if (!std::isalpha(c)) {
            controlSymbol(c);
            return;
        }
        QByteArray word(1, char(c));
        // peek() gives a byte's value or -1, the range that isalpha and isdigit accept.
        while (std::isalpha(peek()))
            word.append(char(get()));
        bool hasParam = false;
        int param = 0;
        bool negative = false;
        if (peek() == '-') {
            negative = true;
            get();
        }
        while (std::isdigit(peek())) {
            hasParam = true;
            // The limit keeps the next step, at most 100,000,009, within an int however many
            // digits follow.
            param = std::min(param * 10 + (get() - '0'), 10'000'000);
        }
        if (negative)
            param = -param;
        // A single space after a control word belongs to the word: "\b text" gives "text". A
        // second space would be part of the text.
        if (peek() == ' ')
            get();
        controlWord(word, hasParam, param);
    }

    static int hexValue(int c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    void controlSymbol(int c)
    {
        switch (c) {
        // Escaped braces go in as ordinary bytes and leave the group stack alone.
        case '\\': case '{': case '}':
            plainByte(char(c));
            break;
        case '\'': {
            // Two statements, because in one expression the order of the two get() calls would not
            // be fixed. For "\'e9" they give 14 and 9, hence 14 * 16 + 9 = 233. With a digit that
            // is not hexadecimal the symbol yields nothing.
            const int hi = hexValue(get());
            const int lo = hexValue(get());
            if (hi >= 0 && lo >= 0)
                plainByte(char(hi * 16 + lo));
            break;
        }
        case '*':
            // \* marks a destination that a reader may ignore. The rest of the group is dropped,
            // whichever word follows.
            m_state.skip = true;
            break;
        case '~':
            flushBytes();
            put(QChar(0x00A0));
            break;
        case '_':
            flushBytes();
            put(QChar('-'));
            break;
        case '\r':
        case '\n':
            flushBytes();
            put(QChar('\n'));
            break;
        default:
            break;  // \- optional hyphen, \: index entries and the like
        }
    }

    void controlWord(const QByteArray& w, bool hasParam, int param)
    {
        // Each of these words silences the rest of its group, nested groups included, because they
        // inherit the flag. "{\info{\title X}}Body" leaves only "Body".
        static const QSet<QByteArray> skipped = {
            "fonttbl", "colortbl", "stylesheet", "info", "pict", "object", "header", "headerl",
            "headerr", "headerf", "footer", "footerl", "footerr", "footerf", "listtable",
            "listoverridetable", "revtbl", "rsidtbl", "generator", "xmlnstbl", "themedata",
            "colorschememapping", "datastore", "latentstyles", "fldinst", "filetbl", "pntext",
            "pntxta", "pntxtb", "bkmkstart", "bkmkend", "datafield", "nonshppict", "shpinst",
            "mmathPr", "userprops", "docvar", "private", "panose", "falt", "objdata", "listtext"};
        if (skipped.contains(w)) {
            flushBytes();
            m_state.skip = true;
            return;
        }
        // The data may contain braces and backslashes that would upset the group stack, so it is
        // passed over byte by byte, in skipped groups too. A missing or negative length passes
        // over nothing.
        if (w == "bin") {
            // Raw binary data of the given length follows.
            for (int i = 0; i < param && get() >= 0; ++i) {}
            return;
        }
        if (w == "ansicpg" && hasParam) {
            // The bytes gathered so far belong to the old code page and must be decoded before the
            // switch.
            flushBytes();
            setCodepage(param);
            return;
        }
        if (w == "uc" && hasParam) {
            m_state.unicodeSkip = std::max(0, param);
            return;
        }
        if (w == "u" && hasParam) {
            flushBytes();
            // RTF writes the number as a signed 16-bit value: -3913 stands for 65536 - 3913 =
            // 61623, which is U+F0B7.
            put(QChar(char16_t(param < 0 ? param + 65536 : param)));
            if (!m_state.skip)
                m_pendingSkip = m_state.unicodeSkip;
            return;
        }
        // Stays null for words that yield no text, such as \b or \f0; they are ignored and the
        // text around them is kept.
        QChar out;
        if (w == "par" || w == "line" || w == "sect" || w == "page" || w == "row")
            out = QChar('\n');
        else if (w == "tab" || w == "cell")
            out = QChar('\t');
        else if (w == "emdash")
            out = QChar(0x2014);
        else if (w == "endash")
            out = QChar(0x2013);
        else if (w == "bullet")
            out = QChar(0x2022);
        else if (w == "lquote")
            out = QChar(0x2018);
        else if (w == "rquote")
            out = QChar(0x2019);
        else if (w == "ldblquote")
            out = QChar(0x201C);
        else if (w == "rdblquote")
            out = QChar(0x201D);
        else if (w == "emspace" || w == "enspace" || w == "qmspace")
            out = QChar(' ');
        if (!out.isNull()) {
            flushBytes();
            if (m_pendingSkip > 0 && !m_state.skip)
                --m_pendingSkip;
            else
                put(out);
        }
    }

    QIODevice& m_in;
    TextSink m_sink;
    QByteArray m_buf;
    qsizetype m_pos = 0;
    QByteArray m_bytes;
    // Has no encoding until read() sets the first code page.
    QStringDecoder m_decoder;
    State m_state;
    std::vector<State> m_stack;
    // Kept outside State, so a closing brace does not reset it.
    int m_pendingSkip = 0;
};

DocumentText readRtf(const QString& path, qsizetype cap)
{
    QFile file;
    if (const auto why = openQuietly(file, path))
        return failure(*why);
    return RtfReader(file, cap).read();
}

// ---- zip containers (.docx, .odt/.ods/.odp, .pages) --------------------------------------------

enum class EntryRead { Found, Missing, Failed };

// Streams one named entry of a zip file to `consume`, which returns false to
// stop early. `error` tells why the archive could not be read.
EntryRead readZipEntry(const QString& path, const QByteArray& name,
                       const std::function<bool(const char*, size_t)>& consume, QString* error)
{
    // Entries are walked in the archive's order, and the first whose name matches byte for byte is
    // read. `error` is set only along with Failed.
    QString why;
    // Closed after the archive that reads it, which leaves it open.
    const UniqueFd fd = RegularFile::openForReading(path, &why, O_NOFOLLOW);
    if (fd.get() < 0) {
        *error = openErrorText(why);
        return EntryRead::Failed;
    }
    std::unique_ptr<archive, decltype(&archive_read_free)> a(archive_read_new(), archive_read_free);
    // Only the zip format is enabled, so an archive of another format fails to open or to list.
    archive_read_support_format_zip(a.get());
    if (archive_read_open_fd(a.get(), fd.get(), 64 * 1024) != ARCHIVE_OK) {
        *error = QStringLiteral("not a readable zip container: ") + QString::fromLocal8Bit(archive_error_string(a.get()));
        return EntryRead::Failed;
    }
    archive_entry* entry = nullptr;
    int rc;
    // A warning still leaves a usable entry. `rc` outlives the loop because it tells a normal end
    // from damage.
    while ((rc = archive_read_next_header(a.get(), &entry)) == ARCHIVE_OK || rc == ARCHIVE_WARN) {
        const char* entryName = archive_entry_pathname(entry);
        if (!entryName || name != entryName)
            continue;
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        while ((rc = archive_read_data_block(a.get(), &block, &size, &offset)) == ARCHIVE_OK || rc == ARCHIVE_WARN) {
            // A consumer that stops early still counts as Found, so callers keep a flag of their
            // own for why they stopped. Damage further on goes unseen.
            if (size > 0 && !consume(static_cast<const char*>(block), size))
                return EntryRead::Found;
        }
        // The end of the entry is the one good way out of the loop; anything else means its data
        // could not be unpacked.
        if (rc != ARCHIVE_EOF) {
            *error = QStringLiteral("the document inside the container is damaged: ") +
                     QString::fromLocal8Bit(archive_error_string(a.get()));
            return EntryRead::Failed;
        }
        return EntryRead::Found;
    }
    // Only an archive read to its end proves that the entry is missing. Callers rely on the
    // difference: readPages() goes on to the preview only when its XML is missing.
    if (rc != ARCHIVE_EOF) {
        *error = QStringLiteral("not a readable zip container: ") + QString::fromLocal8Bit(archive_error_string(a.get()));
        return EntryRead::Failed;
    }
    return EntryRead::Missing;
}

// How the text of one XML vocabulary is laid out: which elements hold text and
// which break lines.
struct XmlTextRules {
    // Text is taken from character data inside an element of this local name
    // (Word's w:t) or, when empty, from all character data inside `container`.
    QStringView textElement;
    // Used only while `textElement` is empty; character data outside this element gives no text.
    QStringView container;
    // OpenDocument's own layout elements: headings and paragraphs end lines,
    // text:s stands for text:c spaces, cells are separated by tabs.
    bool openDocument = false;
};

// Reads one XML entry of a zip container, incrementally, into the sink.
DocumentText readXmlEntry(const QString& path, const QByteArray& entryName, const XmlTextRules& rules,
                          qsizetype cap, EntryRead* outcome)
{
    // Markup beyond this many bytes is not read, however little text it held.
    constexpr qint64 kMaxXmlBytes = qint64(1) << 30;
    TextSink sink(cap);
    QXmlStreamReader xml;
    qint64 fed = 0;
    // A depth and not a flag, so that the end of a nested element of the same name doesn't end the
    // outer one.
    int textDepth = 0;
    bool damaged = false;
    bool tooLong = false;
    const auto handle = [&](QXmlStreamReader::TokenType t) {
        // The local name comes without its prefix: w:t is "t" and text:s is "s".
        const QStringView local = xml.name();
        // These cases return, so an element handled here doesn't add a second character in the
        // shared branches below.
        if (rules.openDocument && textDepth > 0) {
            if (t == QXmlStreamReader::StartElement && local == u"s") {
                // A run of spaces; a hostile count cannot make the text grow without bound.
                const int count = std::clamp(xml.attributes().value(QLatin1String("text:c")).toInt(), 1, 1024);
                // A missing or unreadable text:c converts to 0 and is raised to 1; a count of 3
                // gives three spaces, one of 5000 gives 1024.
                sink.append(QString(count, QChar(' ')));
                return;
            }
            if (t == QXmlStreamReader::StartElement && local == u"line-break") {
                sink.append(QChar('\n'));
                return;
            }
            // Only headings need a case here: the end of a paragraph is handled by the shared
            // branch for "p".
            if (t == QXmlStreamReader::EndElement && local == u"h") {
                sink.append(QChar('\n'));
                return;
            }
            if (t == QXmlStreamReader::EndElement && (local == u"table-cell" || local == u"covered-table-cell")) {
                sink.append(QChar('\t'));
                return;
            }
        }
        // Tabs and breaks are taken at any depth, because Word puts them beside its text elements:
        // "a" in one w:t, then w:tab, then "b" in another gives "a", a tab and "b".
        if (t == QXmlStreamReader::StartElement) {
            if (local == (rules.textElement.isEmpty() ? rules.container : rules.textElement))
                ++textDepth;
            else if (local == u"tab")
                sink.append(QChar('\t'));
            else if (local == u"br" || local == u"cr" || local == u"lnbr")
                sink.append(QChar('\n'));
        } else if (t == QXmlStreamReader::EndElement) {
            // Word's text element is already closed when its paragraph ends, so with a text
            // element set each "p" ends a line. Without one, only a "p" inside the container does.
            if (local == (rules.textElement.isEmpty() ? rules.container : rules.textElement))
                textDepth = std::max(0, textDepth - 1);
            else if (local == u"p" && (rules.textElement.isEmpty() ? textDepth > 0 : true))
                sink.append(QChar('\n'));
        } else if (t == QXmlStreamReader::Characters && textDepth > 0) {
            sink.append(xml.text());
        }
    };
    QString error;
    *outcome = readZipEntry(path, entryName, [&](const char* data, size_t size) {
        // Counts unpacked bytes, so a small container that swells while unpacking is stopped as
        // well. Reaching the limit is no error: the text read so far is kept and marked as
        // truncated.
        fed += qint64(size);
        if (fed > kMaxXmlBytes) {
            tooLong = true;
            return false;
        }
        // The bytes are copied, since the archive's block is valid only until the next one is
        // read.
        xml.addData(QByteArray(data, qsizetype(size)));
        while (!xml.atEnd() && !sink.full()) {
            const QXmlStreamReader::TokenType t = xml.readNext();
            if (t == QXmlStreamReader::Invalid) {
                // The parser has merely run out of data. It carries on after the next addData(),
                // so only other errors count as damage.
                if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError)
                    break;
                damaged = true;
                return false;
            }
            handle(t);
        }
        // Ends the unpacking as soon as the text has reached its cap.
        return !sink.full();
    }, &error);
    if (*outcome == EntryRead::Failed)
        return failure(error);
    // An empty result without a message: the caller must look at `outcome` and either word the
    // failure or try something else.
    if (*outcome == EntryRead::Missing)
        return {};
    if (damaged)
        return failure(QStringLiteral("the document's XML is damaged: ") + xml.errorString());
    DocumentText d = sink.done();
    // The sink knows only of its own cap, so a stop at the byte limit is added here.
    d.truncated = d.truncated || tooLong;
    return d;
}

DocumentText readDocx(const QString& path, qsizetype cap)
{
    EntryRead outcome;
    // Text comes from the "t" elements alone, so field codes and other character data stay out.
    DocumentText d = readXmlEntry(path, "word/document.xml", {u"t", {}}, cap, &outcome);
    if (outcome == EntryRead::Missing)
        return failure(QStringLiteral("not a Word document (no word/document.xml inside)"));
    return d;
}

// OpenDocument text, spreadsheets and presentations keep their body in
// content.xml; styles, settings and pictures lie in other entries.
DocumentText readOpenDocument(const QString& path, qsizetype cap)
{
    EntryRead outcome;
    XmlTextRules rules{{}, u"body"};
    rules.openDocument = true;
    DocumentText d = readXmlEntry(path, "content.xml", rules, cap, &outcome);
    if (outcome == EntryRead::Missing)
        return failure(QStringLiteral("not an OpenDocument file (no content.xml inside)"));
    return d;
}

// Pages documents keep their body either as XML (older format) or in a binary
// form we do not read; both kinds may carry a PDF preview.
DocumentText readPages(const QString& path, qsizetype cap)
{
    EntryRead outcome;
    DocumentText d = readXmlEntry(path, "index.xml", {{}, u"text-body"}, cap, &outcome);
    // This covers a failed read too, where `d` already carries its message.
    if (outcome != EntryRead::Missing)
        return d;

    // readPdf() takes a path, so the preview is unpacked to a file. The file is removed when this
    // object goes, which is why it must live until readPdf() has returned.
    QTemporaryFile preview;
    if (!preview.open())
        return failure(QStringLiteral("no room for the document's preview: ") + preview.errorString());
    // A preview far larger than any real one is not worth unpacking.
    constexpr qint64 kMaxPreviewBytes = qint64(256) << 20;
    qint64 written = 0;
    bool writeFailed = false;
    QString error;
    outcome = readZipEntry(path, "QuickLook/Preview.pdf", [&](const char* data, size_t size) {
        written += qint64(size);
        // The size is tested before the write, so no more than the limit reaches the disk. Both
        // causes set one flag, because readZipEntry() answers Found to a consumer that stopped.
        if (written > kMaxPreviewBytes || preview.write(data, qint64(size)) != qint64(size)) {
            writeFailed = true;
            return false;
        }
        return true;
    }, &error);
    if (outcome == EntryRead::Failed)
        return failure(error);
    if (outcome == EntryRead::Missing)
        return failure(QStringLiteral("this Pages document has no readable text or preview"));
    if (writeFailed)
        return failure(QStringLiteral("the document's preview could not be unpacked"));
    // Writes out what is still buffered; readPdf() opens the file again by name and would
    // otherwise miss it.
    preview.close();
    return readPdf(preview.fileName(), cap);
}

// ---- legacy Word (.doc) ------------------------------------------------------

DocumentText readLegacyWord(const QString& path, qsizetype cap, int timeoutMs)
{
    struct Tool {
        QString name;
        QStringList args;
    };
    // The tools read the file we opened, as their standard input ("-"): by
    // name they would open whatever stands there by the time they start.
    QString openError;
    const UniqueFd fd(RegularFile::openForReading(path, &openError, O_NOFOLLOW));
    if (fd.get() < 0)
        return failure(openErrorText(openError));
    // Tests put something else in the file's place here.
    FaultHook::hit(QStringLiteral("documentText.opened"), path);
    const QString input = QStringLiteral("-");
    // Tried in this order, and the first that delivers wins. Both are told to write UTF-8, which
    // the decoding below expects.
    const Tool tools[] = {
        {QStringLiteral("antiword"), {QStringLiteral("-m"), QStringLiteral("UTF-8.txt"), QStringLiteral("-w"), QStringLiteral("0"), input}},
        {QStringLiteral("catdoc"), {QStringLiteral("-d"), QStringLiteral("utf-8"), QStringLiteral("-w"), input}},
    };
    // One reason for each tool that failed, shown only if none delivers, such as "antiword is not
    // installed; catdoc is not installed".
    QStringList reasons;
    for (const Tool& tool : tools) {
        const QString program = findExecutable(tool.name);
        if (program.isEmpty()) {
            reasons << tool.name + QStringLiteral(" is not installed");
            continue;
        }
        // Each tool reads from the start.
        ::lseek(fd.get(), 0, SEEK_SET);
        // Each UTF-16 unit takes at most three bytes of UTF-8.
        const qint64 maxBytes = std::min<qint64>(qint64(cap) * 3 + 4, qint64(1) << 31);
        // A cap of 1000 lets the tool write up to 3004 bytes; for a huge cap the limit stays at 2
        // GiB.
        const ProcessResult r = runProcess(program, tool.args, timeoutMs, {}, maxBytes, fd.get());
        if (r.timedOut) {
            reasons << tool.name + QStringLiteral(" timed out after %1 s").arg(timeoutMs / 1000.0);
            continue;
        }
        // A tool stopped at the output limit has not succeeded by its own account, yet what it
        // wrote is used, so the limit is tested first.
        if (!r.outputCapped && !r.succeeded()) {
            // The tool's own words are preferred; the general error text serves when it said
            // nothing.
            const QString why = QString::fromUtf8(r.standardError).trimmed();
            reasons << tool.name + QStringLiteral(": ") + (why.isEmpty() ? r.errorText : why);
            continue;
        }
        TextSink sink(cap);
        QStringDecoder utf8(QStringConverter::Utf8);
        sink.append(QString(utf8.decode(r.standardOutput)));
        DocumentText d = sink.done();
        // Cut either by the sink or by the limit on the tool's output.
        d.truncated = d.truncated || r.outputCapped;
        return d;
    }
    return failure(reasons.join(QStringLiteral("; ")));
}

enum class TextKind { None, Plain, Pdf, Rtf, Docx, OpenDocument, Pages, Doc };

TextKind textKindOf(const QString& path)
{
    // Only the part after the last dot counts, in any case: "a.tar.PDF" is a PDF. The content
    // plays no part, so a text file with that name fails later, in readPdf().
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == u"txt" || ext == u"text" || ext == u"md" || ext == u"markdown")
        return TextKind::Plain;
    if (ext == u"pdf")
        return TextKind::Pdf;
    if (ext == u"rtf")
        return TextKind::Rtf;
    if (ext == u"docx")
        return TextKind::Docx;
    if (ext == u"odt" || ext == u"ods" || ext == u"odp")
        return TextKind::OpenDocument;
    if (ext == u"pages")
        return TextKind::Pages;
    if (ext == u"doc")
        return TextKind::Doc;
    return TextKind::None;
}

} // namespace

// Judges the name alone and doesn't touch the disk, so a true answer doesn't promise that the file
// exists or can be read.
bool canExtractDocumentText(const QString& path) { return textKindOf(path) != TextKind::None; }

bool isPlainTextDocument(const QString& path) { return textKindOf(path) == TextKind::Plain; }

namespace {

// Why `path` is not read at all, judged by the name's own bytes: only
// regular files are. The reader checks again on what it opens.
std::optional<QString> notAFile(const QString& path)
{
    struct stat st {};
    // Follows symbolic links, so this looks at a link's target.
    if (::stat(Paths::toNative(path).constData(), &st) != 0) {
        if (errno == ENOENT)
            return QStringLiteral("the file does not exist");
        return openErrorText(sysError(errno));
    }
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("not a regular file");
    // Tests put something else in the file's place here.
    FaultHook::hit(QStringLiteral("documentText.checked"), path);
    return std::nullopt;
}

} // namespace

DocumentText extractPlainText(const QString& path, qsizetype maxChars)
{
    // The extension is not looked at here, so a file of any name can be read as plain text.
    if (const auto why = notAFile(path))
        return failure(*why);
    return readPlainText(path, maxChars > 0 ? maxChars : kDocumentTextDefaultMaxChars);
}

DocumentText extractDocumentText(const QString& path, qsizetype maxChars, int toolTimeoutMs)
{
    const qsizetype cap = maxChars > 0 ? maxChars : kDocumentTextDefaultMaxChars;
    const TextKind kind = textKindOf(path);
    // Comes before the look at the disk, so a name of an unknown kind gets this message even if no
    // such file exists.
    if (kind == TextKind::None)
        return failure(QStringLiteral("not a kind of document whose text can be read"));
    if (const auto why = notAFile(path))
        return failure(*why);
    switch (kind) {
    case TextKind::Plain: return readPlainText(path, cap);
    case TextKind::Pdf: return readPdf(path, cap);
    case TextKind::Rtf: return readRtf(path, cap);
    case TextKind::Docx: return readDocx(path, cap);
    case TextKind::OpenDocument: return readOpenDocument(path, cap);
    case TextKind::Pages: return readPages(path, cap);
    case TextKind::Doc: return readLegacyWord(path, cap, toolTimeoutMs);
    // Already answered above; the case is there so that the switch names each kind.
    case TextKind::None: break;
    }
    return {};
}

// Decodes with the same fallback encoding as readPlainText(), but with no cap, no attempt at UTF-8
// and no test for binary content. Those are left to the caller.
std::optional<QString> decodeLegacyText(QByteArrayView bytes)
{
    QStringDecoder legacy(legacyEncodingName().constData());
    if (!legacy.isValid())
        return std::nullopt;
    QString text = legacy.decode(bytes);
    // Bytes the encoding can't hold give nothing at all, instead of a text with replacement
    // characters in it.
    if (legacy.hasError())
        return std::nullopt;
    return text;
}

} // namespace kv
