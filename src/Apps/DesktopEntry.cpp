/*
 * Reads .desktop files into DesktopEntry records and takes their command lines apart. loadAll()
 * walks the data folders in order of preference and hands each file's bytes to parse(), which
 * collects the keys of the main group and picks the translated values that fit the locale. The
 * command is stored raw; splitExec() turns it into arguments, and execProgram() picks the program
 * from them. Entries that are hidden or not applications are returned too, and
 * isVisibleApplication() tells them apart.
 */
#include "Apps/DesktopEntry.h"

#include "Platform/RegularFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QSet>

namespace kv {

// The suffix is eight characters long: "org.example.App.desktop" gives "org.example.App", and an
// id without it comes back unchanged.
QString DesktopEntry::baseId() const
{
    QString id = fileId;
    if (id.endsWith(QLatin1String(".desktop")))
        id.chop(8);
    return id;
}

bool DesktopEntry::isVisibleApplication() const
{
    return type == QLatin1String("Application") && !hidden && !noDisplay;
}

namespace DesktopEntries {

namespace {

// \s \n \t \r \\ in a value; a backslash before anything else is kept.
QString unescape(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 >= value.size()) {
            out += c;
            continue;
        }
        const QChar n = value[++i];
        switch (n.unicode()) {
        case 's': out += QLatin1Char(' '); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case '\\': out += QLatin1Char('\\'); break;
        default: out += QLatin1Char('\\'); out += n; break;
        }
    }
    return out;
}

// A ";"-separated list; "\;" is a literal semicolon.
QStringList splitList(const QString& raw)
{
    // The split works on the raw value and unescapes each item afterwards; the other way round,
    // "\;" could no longer be told from a separator. "a\;b;c;" gives "a;b" and "c".
    QStringList items;
    QString cur;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        if (c == QLatin1Char('\\') && i + 1 < raw.size() && raw[i + 1] == QLatin1Char(';')) {
            cur += QLatin1Char(';');
            ++i;
        } else if (c == QLatin1Char(';')) {
            items << unescape(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last item counts even without a closing semicolon. Empty items go afterwards, so "a;;b"
    // gives two.
    if (!cur.isEmpty())
        items << unescape(cur);
    items.removeAll(QString());
    return items;
}

// The locale suffixes to try for one locale, best first:
// lang_COUNTRY@MODIFIER, lang_COUNTRY, lang@MODIFIER, lang.
QStringList candidatesOf(const QString& locale)
{
    // "de_DE.UTF-8@euro" gives de_DE@euro, de_DE, de@euro and de. The modifier is cut off first
    // because it stands after the encoding, which is then dropped.
    QString l = locale;
    QString modifier;
    if (const qsizetype at = l.indexOf(QLatin1Char('@')); at >= 0) {
        modifier = l.mid(at + 1);
        l.truncate(at);
    }
    if (const qsizetype dot = l.indexOf(QLatin1Char('.')); dot >= 0)
        l.truncate(dot);
    // These mean untranslated text: with no suffix to try, the plain key is used.
    if (l.isEmpty() || l == QLatin1String("C") || l == QLatin1String("POSIX"))
        return {};
    QString lang = l;
    QString country;
    if (const qsizetype us = l.indexOf(QLatin1Char('_')); us >= 0) {
        lang = l.left(us);
        country = l.mid(us + 1);
    }
    QStringList out;
    if (!country.isEmpty() && !modifier.isEmpty())
        out << lang + QLatin1Char('_') + country + QLatin1Char('@') + modifier;
    if (!country.isEmpty())
        out << lang + QLatin1Char('_') + country;
    if (!modifier.isEmpty())
        out << lang + QLatin1Char('@') + modifier;
    out << lang;
    return out;
}

// The same for a list of locales in order of preference ("fr_CA:fr:de", as
// LANGUAGE gives it): every suffix of the first, then of the next.
QStringList localeCandidates(const QString& locales)
{
    QStringList out;
    for (const QString& locale : locales.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        for (const QString& c : candidatesOf(locale))
            if (!out.contains(c))
                out << c;
    return out;
}

bool isTrue(const QString& v) { return v.trimmed() == QLatin1String("true"); }

} // namespace

std::optional<DesktopEntry> parse(const QByteArray& content, const QString& locale)
{
    QHash<QString, QString> keys;
    bool inMainGroup = false;
    bool sawMainGroup = false;
    for (const QByteArray& rawLine : content.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Only the first group's keys describe the entry; actions and
            // other groups follow it.
            if (sawMainGroup && inMainGroup)
                break;
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            sawMainGroup = sawMainGroup || inMainGroup;
            continue;
        }
        if (!inMainGroup)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Skips a line without "=" as well as one with no key before it.
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        // The first occurrence of a key counts.
        if (!keys.contains(key))
            keys.insert(key, line.mid(eq + 1).trimmed());
    }
    // Content without a [Desktop Entry] group is no entry at all, whereas a group without keys
    // gives one with empty fields.
    if (!sawMainGroup)
        return std::nullopt;

    // For fr_CA, Name[fr_CA] wins over Name[fr], and the plain Name is the fallback. A key that is
    // missing altogether gives an empty string.
    const QStringList suffixes = localeCandidates(locale);
    auto localised = [&](const QString& key) -> QString {
        for (const QString& s : suffixes) {
            const auto it = keys.constFind(key + QLatin1Char('[') + s + QLatin1Char(']'));
            if (it != keys.constEnd())
                return unescape(*it);
        }
        return unescape(keys.value(key));
    };

    DesktopEntry e;
    e.type = keys.value(QStringLiteral("Type"));
    e.name = localised(QStringLiteral("Name"));
    e.icon = localised(QStringLiteral("Icon"));
    // Exec keeps its backslashes for the quoting rules; splitExec undoes them.
    e.exec = keys.value(QStringLiteral("Exec"));
    e.tryExec = unescape(keys.value(QStringLiteral("TryExec")));
    e.categories = splitList(keys.value(QStringLiteral("Categories")));
    e.flatpakId = unescape(keys.value(QStringLiteral("X-Flatpak")));
    e.noDisplay = isTrue(keys.value(QStringLiteral("NoDisplay")));
    e.hidden = isTrue(keys.value(QStringLiteral("Hidden")));
    return e;
}

QString currentLocale()
{
    // LANGUAGE comes first, as GLib reads it for every desktop's menus.
    for (const char* var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        // A variable that is set but empty counts as unset, and the next one is asked.
        const QString v = qEnvironmentVariable(var);
        if (!v.isEmpty())
            return v;
    }
    return {};
}

// Escapes are undone in two rounds, first those of the value, then those of the quoting: four
// backslashes inside quotes in the file become two, then one. As a whole, "/opt/My App/run" in
// quotes followed by %U and --flag gives two arguments, /opt/My App/run and --flag.
QStringList splitExec(const QString& execValue)
{
    const QString exec = unescape(execValue);
    QStringList args;
    QString cur;
    bool inQuotes = false;
    // Tells an empty quoted argument from mere space between arguments: "" counts as one, two
    // blanks in a row do not.
    bool hasToken = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (inQuotes) {
            // Inside quotes a backslash escapes only these four characters; before any other it is
            // kept.
            if (c == QLatin1Char('\\') && i + 1 < exec.size() &&
                QStringLiteral("\"`$\\").contains(exec[i + 1])) {
                cur += exec[++i];
            } else if (c == QLatin1Char('"')) {
                inQuotes = false;
            } else {
                cur += c;
            }
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (hasToken)
                args << cur;
            cur.clear();
            hasToken = false;
        } else if (c == QLatin1Char('"')) {
            inQuotes = true;
            hasToken = true;
        } else {
            cur += c;
            hasToken = true;
        }
    }
    // Also takes the text after a quote that was never closed, as one last argument.
    if (hasToken)
        args << cur;

    QStringList out;
    for (const QString& a : std::as_const(args)) {
        // A field code standing alone is replaced by nothing at all.
        if (a.size() == 2 && a[0] == QLatin1Char('%') && a[1] != QLatin1Char('%'))
            continue;
        // A field code inside an argument is cut out and the rest is kept: "--file=%f" becomes
        // "--file=", and "100%%" becomes "100%". A single % at the end stays.
        QString kept;
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (a[i] == QLatin1Char('%') && i + 1 < a.size()) {
                if (a[i + 1] == QLatin1Char('%'))
                    kept += QLatin1Char('%');
                ++i;
                continue;
            }
            kept += a[i];
        }
        out << kept;
    }
    return out;
}

// Looks past env with its options and assignments: "env LANG=C viewer %U" gives "viewer". The
// result is empty when nothing is left to run.
QString execProgram(const QString& exec)
{
    const QStringList args = splitExec(exec);
    qsizetype i = 0;
    if (i < args.size() && (args[i] == QLatin1String("env") || args[i].endsWith(QLatin1String("/env")))) {
        ++i;
        while (i < args.size() && (args[i].startsWith(QLatin1Char('-')) || args[i].contains(QLatin1Char('='))))
            ++i;
    }
    return i < args.size() ? args[i] : QString();
}

QString mainCategoryLabel(const QStringList& categories)
{
    static const QHash<QString, QString> labels = {
        {QStringLiteral("AudioVideo"), QStringLiteral("Multimedia")},
        {QStringLiteral("Audio"), QStringLiteral("Audio")},
        {QStringLiteral("Video"), QStringLiteral("Video")},
        {QStringLiteral("Development"), QStringLiteral("Development")},
        {QStringLiteral("Education"), QStringLiteral("Education")},
        {QStringLiteral("Game"), QStringLiteral("Games")},
        {QStringLiteral("Graphics"), QStringLiteral("Graphics")},
        {QStringLiteral("Network"), QStringLiteral("Internet")},
        {QStringLiteral("Office"), QStringLiteral("Office")},
        {QStringLiteral("Science"), QStringLiteral("Science")},
        {QStringLiteral("Settings"), QStringLiteral("Settings")},
        {QStringLiteral("System"), QStringLiteral("System")},
        {QStringLiteral("Utility"), QStringLiteral("Utilities")},
    };
    // The entry's own order decides, not the table's: "GTK;Graphics;Utility" gives Graphics, as
    // GTK has no label here.
    for (const QString& c : categories)
        if (const auto it = labels.constFind(c); it != labels.constEnd())
            return *it;
    return {};
}

QList<DesktopEntry> loadAll(const QStringList& dataDirs, const QString& locale)
{
    QList<DesktopEntry> entries;
    QSet<QString> seen;
    for (const QString& dataDir : dataDirs) {
        const QString appsDir = QDir(dataDir).filePath(QStringLiteral("applications"));
        if (!QFileInfo(appsDir).isDir())
            continue;
        QStringList files;
        QDirIterator it(appsDir, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        // The iterator promises no order. Sorting makes the result repeatable and settles which
        // file wins when two in one folder give the same id.
        files.sort();
        for (const QString& file : std::as_const(files)) {
            QString id = QDir(appsDir).relativeFilePath(file);
            // A file in a subfolder gets the folder into its id: kde/viewer.desktop becomes
            // kde-viewer.desktop.
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            if (seen.contains(id))
                continue;
            // Noted before the file is opened, so an earlier folder's file hides the same id in
            // later folders even when it cannot be read or parsed.
            seen.insert(id);
            // Anyone may put a file here: a pipe or a device is never waited on.
            QFile f;
            if (!RegularFile::openForReading(f, file))
                continue;
            // Reads at most 1 MiB, so a huge file cannot fill the memory; anything after that is
            // not parsed.
            std::optional<DesktopEntry> e = parse(f.read(1 << 20), locale);
            if (!e)
                continue;
            e->fileId = id;
            e->path = file;
            entries << *e;
        }
    }
    return entries;
}

} // namespace DesktopEntries

} // namespace kv
