/*
 * Works out what the swipe review shows and does from the values passed in: card ages and hints,
 * sort folders, gesture decisions and the closing texts. For hints, smartHint recognises an
 * installer, strips its file name to an application name and looks that up in InstalledAppNames,
 * whose keys are partly built with the same stripping, so the two sides must change together.
 * Gesture offsets grow rightwards and downwards, and their limits are strict: an offset exactly on
 * a threshold decides nothing.
 */
#include "Flickdeck/FlickdeckRules.h"

#include "Apps/InstalledApps.h"

#include "Format/ByteFormat.h"
#include "Format/FileKinds.h"
#include "Platform/Paths.h"
#include "Platform/ProtectedPaths.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace kv {

// The first limit that fits wins, and integer division rounds down: 13 days give "1 weeks ago", 59
// days "1 months ago" and 364 days "12 months ago". An invalid or future creation date gives zero
// or less and so reads "Today".
QString FlickdeckFile::fileAge(const QDateTime& now) const
{
    const int n = FlickdeckRules::elapsedDays(dateCreated, now);
    if (n <= 0)
        return QStringLiteral("Today");
    if (n == 1)
        return QStringLiteral("Yesterday");
    if (n < 7)
        return QStringLiteral("%1 days ago").arg(n);
    if (n < 30)
        return QStringLiteral("%1 weeks ago").arg(n / 7);
    if (n < 365)
        return QStringLiteral("%1 months ago").arg(n / 30);
    return QStringLiteral("Over a year ago");
}

// Compares field by field, so a new field takes part only once it is added here. The source entry
// in `listed` is not compared: two cards that differ just in it are equal.
bool FlickdeckFile::operator==(const FlickdeckFile& o) const
{
    return id == o.id && path == o.path && name == o.name && size == o.size && dateModified == o.dateModified &&
           dateCreated == o.dateCreated && dateAccessed == o.dateAccessed && isViewable == o.isViewable &&
           isManaged == o.isManaged && matchedReason == o.matchedReason && thumbnail == o.thumbnail &&
           smartHint == o.smartHint;
}

QString rawValue(QueueSource s)
{
    // Without a default case, a compiler can warn when a new source has no text here. The return
    // after the switch serves values outside the enum.
    switch (s) {
    case QueueSource::flickdeck: return QStringLiteral("Flickdeck");
    case QueueSource::systemHygiene: return QStringLiteral("System Hygiene");
    case QueueSource::manual: return QStringLiteral("Manual Selection");
    }
    return {};
}

std::optional<QueueSource> queueSourceFromRaw(const QString& raw)
{
    // Searching through rawValue keeps the texts in one place. A new source must also join this
    // list, or its text will not be read back. The match is exact, case included.
    for (QueueSource s : {QueueSource::flickdeck, QueueSource::systemHygiene, QueueSource::manual})
        if (rawValue(s) == raw)
            return s;
    return std::nullopt;
}

QString actionName(FlickdeckAction a)
{
    switch (a) {
    case FlickdeckAction::keep: return QStringLiteral("keep");
    case FlickdeckAction::trash: return QStringLiteral("trash");
    case FlickdeckAction::tetherfold: return QStringLiteral("tetherfold");
    case FlickdeckAction::tidyloom: return QStringLiteral("tidyloom");
    }
    return {};
}

std::optional<FlickdeckAction> actionFromName(const QString& name)
{
    // Reads back what actionName writes; a new action has to be added to this list as well as to
    // that switch.
    for (FlickdeckAction a : {FlickdeckAction::keep, FlickdeckAction::trash, FlickdeckAction::tetherfold,
                              FlickdeckAction::tidyloom})
        if (actionName(a) == name)
            return a;
    return std::nullopt;
}

namespace FlickdeckRules {

bool isAlreadyLinked(const FlickdeckFile& file, const QSet<QString>& linkedOriginalPaths)
{
    return file.isManaged || linkedOriginalPaths.contains(file.path);
}

std::optional<QString> refusal(FlickdeckAction action, const FlickdeckFile& file,
                               const QSet<QString>& linkedOriginalPaths)
{
    if (!isAlreadyLinked(file, linkedOriginalPaths))
        return std::nullopt;
    if (action == FlickdeckAction::tetherfold)
        return QStringLiteral("⚠️ Already Tetherfold'd");
    if (action == FlickdeckAction::tidyloom)
        return QStringLiteral("⚠️ Skipped (Tetherfold file)");
    // Keep and trash stay open for a linked file.
    return std::nullopt;
}

int elapsedDays(const QDateTime& from, const QDateTime& to)
{
    // Zero also stands for an unknown date here, so a caller that must tell it from "today" has to
    // check validity first, as smartHint does.
    if (!from.isValid() || !to.isValid())
        return 0;
    const QDateTime a = from.toLocalTime();
    const QDateTime b = to.toLocalTime();
    // daysTo counts changes of date, not elapsed time, so the result is then moved one day towards
    // zero if the last day is incomplete. From Monday 23:00 to Tuesday 01:00 it gives 1, but
    // Monday plus one day is Tuesday 23:00, later than the end, so the answer is 0. addDays keeps
    // the local clock time, so a day shortened or lengthened by a clock change still counts as
    // one.
    qint64 n = a.date().daysTo(b.date());
    // Whole days: a day counts only once its full length has passed.
    if (n > 0 && a.addDays(n) > b)
        --n;
    else if (n < 0 && a.addDays(n) < b)
        ++n;
    return int(n);
}

bool isSafeToDelete(const QString& path)
{
    return !ProtectedPaths::isProtected(path, ProtectedPaths::Reach::withUserSettings);
}

SortDestination sortDestination(const QString& fileName)
{
    // Each kind goes into the user's own folder of that kind, named as the
    // user's folders are (~/Videos, or ~/Vidéos in French).
    const auto into = [](const QString& userFolder, const char* sub) {
        return SortDestination{Paths::join(userFolder, QString::fromLatin1(sub)), QFileInfo(userFolder).fileName()};
    };
    using FileKinds::Kind;
    // Installers share the "Archives" folder with archives, and kinds without a case of their own
    // go to the documents folder. Code files get a destination with both strings empty, so callers
    // must test `folder` before building a path from it.
    switch (FileKinds::kindOf(fileName, FileKinds::SortFolder)) {
    case Kind::Image: return into(Paths::pictures(), "Sorted");
    case Kind::Audio: return into(Paths::music(), "Sorted");
    case Kind::Video: return into(Paths::movies(), "Sorted");
    case Kind::Archive:
    case Kind::Installer: return into(Paths::downloads(), "Archives");
    case Kind::Code: return {};
    default: return into(Paths::documents(), "Sorted");
    }
}

namespace {

enum class InstallerKind { none, otherPlatform, debian, rpm, appImage, flatpakRef, snap };

// Looks just at the text after the last dot, in lower case, so "Obsidian-1.4.16.AppImage" is
// recognised despite the other dots and the capitals. The kind then selects how
// strippedInstallerName cuts the name.
InstallerKind installerKind(const QString& fileName)
{
    const QString e = QFileInfo(fileName).suffix().toLower();
    if (e == QLatin1String("dmg") || e == QLatin1String("pkg"))
        return InstallerKind::otherPlatform;
    if (e == QLatin1String("deb"))
        return InstallerKind::debian;
    if (e == QLatin1String("rpm"))
        return InstallerKind::rpm;
    if (e == QLatin1String("appimage"))
        return InstallerKind::appImage;
    if (e == QLatin1String("flatpakref"))
        return InstallerKind::flatpakRef;
    if (e == QLatin1String("snap"))
        return InstallerKind::snap;
    return InstallerKind::none;
}

using InstalledApps::withoutVersion;

} // namespace

bool isInstaller(const QString& fileName) { return installerKind(fileName) != InstallerKind::none; }

QString strippedInstallerName(const QString& fileName)
{
    const InstallerKind kind = installerKind(fileName);
    // Names that are no installer take this path too, since the function is also called with the
    // file names of installed bundles.
    if (kind == InstallerKind::otherPlatform || kind == InstallerKind::none) {
        QString name = fileName;
        name.remove(QStringLiteral(".dmg"));
        name.remove(QStringLiteral(".pkg"));
        // Anchored at the end, so digits elsewhere in the name survive. In "Zoom-5.16.10-arm64"
        // the match starts at the first hyphen, takes "5", then ".16.10", then the hyphen and
        // "arm64", and leaves "Zoom". Static, so the pattern is compiled once.
        static const QRegularExpression version(
            QStringLiteral("[-_]?\\d+(\\.\\d+)*[-_]?(x64|arm64|universal|intel|mac|macos)?$"),
            QRegularExpression::CaseInsensitiveOption);
        name.replace(version, QString());
        return name;
    }
    // A recognised kind implies a suffix, so there is a dot to cut at. Cutting at the last one
    // keeps the dots of a version or an application id.
    const QString base = fileName.left(fileName.lastIndexOf(QLatin1Char('.')));
    // Debian package names and snap names cannot contain an underscore, so the first one ends the
    // name. The remaining kinds go through withoutVersion.
    switch (kind) {
    case InstallerKind::debian:
    case InstallerKind::snap:
        // name_version_arch.deb, name_revision.snap
        return base.section(QLatin1Char('_'), 0, 0);
    case InstallerKind::flatpakRef:
        return base;   // named after the application id
    default:
        return withoutVersion(base);
    }
}

// Builds one lookup table from lower-cased names to the name shown in the hint. Several keys may
// lead to one application; when two applications share a key, the one earlier in the list keeps
// it.
InstalledAppNames::InstalledAppNames(const QList<Apps::AppInfo>& apps)
{
    for (const Apps::AppInfo& app : apps) {
        QStringList names = {app.name, app.packageName, app.bundleID};
        QString shown = app.name;
        if (app.kind == Apps::AppKind::bundle) {
            // An AppImage's own name carries its version ("Obsidian-1.4.16");
            // the hint names the application, as its installer's name does.
            const QString bare = withoutVersion(app.name).trimmed();
            // A name that consists of nothing but a version would be stripped to nothing; the full
            // name is then shown instead.
            if (!bare.isEmpty())
                shown = bare;
            // The bundle's file name goes through the same stripping as a download, so a
            // downloaded copy of that file leads to the same key.
            names << withoutVersion(app.bundleID) << bare << strippedInstallerName(QFileInfo(app.path).fileName());
        }
        for (const QString& n : std::as_const(names)) {
            // Trimming and lower-casing must match what find does to its argument, or stored names
            // would be missed. Empty keys are left out, so an absent package name or id cannot
            // match.
            const QString key = n.trimmed().toLower();
            if (!key.isEmpty() && !m_byName.contains(key))
                m_byName.insert(key, shown);
        }
    }
}

std::optional<QString> InstalledAppNames::find(const QString& strippedName) const
{
    const auto it = m_byName.constFind(strippedName.trimmed().toLower());
    if (it == m_byName.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<QString> installedAppHint(const QString& fileName, const InstalledAppNames& installed)
{
    const QString name = strippedInstallerName(fileName);
    // Stripping can leave nothing: "2048.dmg" loses its extension and then all its digits as a
    // version.
    if (name.trimmed().isEmpty())
        return std::nullopt;
    if (const std::optional<QString> app = installed.find(name))
        return QStringLiteral("✅ ") + *app + QStringLiteral(" already installed");
    return std::nullopt;
}

// An installed application outranks age, and for installers the age in months outranks the general
// download texts. An installer of 95 days whose application is not found gives 95 / 30 = 3, so "3+
// months ago". One of 30 days or less falls through to the general limits, which begin at 91, and
// gets no hint.
std::optional<QString> smartHint(const QString& path, const QDateTime& created, const QDateTime& now,
                                 const InstalledAppNames& installed)
{
    const QString fileName = QFileInfo(path).fileName();
    // An empty optional keeps an unknown creation date apart from a file created today, for which
    // elapsedDays also gives 0.
    const std::optional<int> d = created.isValid() ? std::optional<int>(elapsedDays(created, now)) : std::nullopt;
    if (isInstaller(fileName)) {
        if (auto hint = installedAppHint(fileName, installed))
            return hint;
        if (d && *d > 30)
            return QStringLiteral("📦 Installer from %1+ months ago").arg(*d / 30);
    }
    if (!d)
        return std::nullopt;
    if (*d >= 181)
        return QStringLiteral("📅 Downloaded over 6 months ago");
    if (*d >= 91)
        return QStringLiteral("📅 Downloaded 3+ months ago");
    return std::nullopt;
}

// An unknown or empty setting means tidyloom. keyFace repeats this mapping for the on-screen keys,
// so a new setting belongs in both, or key and swipe would differ.
FlickdeckAction actionForSwipeSetting(const QString& setting)
{
    if (setting == QLatin1String("Tetherfold"))
        return FlickdeckAction::tetherfold;
    if (setting == QLatin1String("Skip"))
        return FlickdeckAction::keep;
    return FlickdeckAction::tidyloom;
}

std::optional<FlickdeckAction> swipeDecision(double dx, double dy, const QString& upSetting, const QString& downSetting)
{
    // Horizontal is tested first, so a diagonal drag to (150, -300) is a keep although it went
    // further up. A drag of exactly 100 springs back.
    if (dx > swipeThreshold)
        return FlickdeckAction::keep;
    if (dx < -swipeThreshold)
        return FlickdeckAction::trash;
    if (dy < -swipeThreshold)
        return actionForSwipeSetting(upSetting);
    if (dy > swipeThreshold)
        return actionForSwipeSetting(downSetting);
    return std::nullopt;
}

QSizeF flyOutOffset(FlickdeckAction a, const QSizeF& current)
{
    // Moves the card 1000 along the action's axis and leaves the other axis alone, so it goes on
    // from where it was released: a keep from (120, 30) ends at (1000, 30). The direction follows
    // the action, not the drag, so a keep that came from a vertical "Skip" leaves to the right.
    switch (a) {
    case FlickdeckAction::keep: return {1000, current.height()};
    case FlickdeckAction::trash: return {-1000, current.height()};
    case FlickdeckAction::tetherfold: return {current.width(), -1000};
    case FlickdeckAction::tidyloom: return {current.width(), 1000};
    }
    return current;
}

std::optional<FlickdeckAction> stampFor(double dx, double dy)
{
    // Tests in the same order as swipeDecision, so horizontal stamps and decisions agree; vertical
    // stamps take no account of the settings.
    if (dx > swipeThreshold)
        return FlickdeckAction::keep;
    if (dx < -swipeThreshold)
        return FlickdeckAction::trash;
    if (dy < -swipeThreshold)
        return FlickdeckAction::tetherfold;
    if (dy > swipeThreshold)
        return FlickdeckAction::tidyloom;
    return std::nullopt;
}

std::optional<FlickdeckAction> joystickDirection(double dx, double dy)
{
    // Vertical comes first here, the reverse of the card drag: (60, -60) points to tetherfold, not
    // keep.
    if (dy < -50)
        return FlickdeckAction::tetherfold;
    if (dy > 50)
        return FlickdeckAction::tidyloom;
    if (dx < -50)
        return FlickdeckAction::trash;
    if (dx > 50)
        return FlickdeckAction::keep;
    return std::nullopt;
}

QSizeF stickOffset(double dx, double dy)
{
    constexpr double maxExtension = 50;
    // The knob follows at 0.3 of the raw offset, so 100 moves it 30, while 170 would give 51 and
    // is held at 50. The axes are clamped separately, so its reach is a square rather than a
    // circle.
    return {std::clamp(dx * 0.3, -maxExtension, maxExtension), std::clamp(dy * 0.3, -maxExtension, maxExtension)};
}

KeyFace keyFace(const QString& setting)
{
    if (setting == QLatin1String("Tetherfold"))
        return {QStringLiteral("External"), QStringLiteral("blue"), FlickdeckAction::tetherfold};
    if (setting == QLatin1String("Skip"))
        return {QStringLiteral("Later"), QStringLiteral("gray"), FlickdeckAction::keep};
    return {QStringLiteral("Sort"), QStringLiteral("orange"), FlickdeckAction::tidyloom};
}

LitKeys litKeys(double dx, double dy)
{
    constexpr double threshold = 50;
    // The values must stay in the field order of LitKeys: up, left, down, right. The tests are
    // independent, so a diagonal offset lights two keys.
    return {dy < -threshold, dx < -threshold, dy > threshold, dx > threshold};
}

QSizeF joystickKeyStep(ArrowKey key, bool pressed, const QSizeF& current)
{
    QSizeF s = current;
    // A release resets just the released key's axis, so a key still held on the other axis keeps
    // its offset. Left and right share one axis: releasing either clears it.
    if (!pressed) {
        if (key == ArrowKey::left || key == ArrowKey::right)
            s.setWidth(0);
        else
            s.setHeight(0);
        return s;
    }
    // A press moves 20 and stops at 170. From rest, the third press reaches 60, the first value
    // beyond the joystick's limit of 50; from 160 the next press gives 170, not 180. Repeated
    // events add up while the offset is fed back in.
    switch (key) {
    case ArrowKey::left: s.setWidth(std::max(-170.0, s.width() - 20)); break;
    case ArrowKey::right: s.setWidth(std::min(170.0, s.width() + 20)); break;
    case ArrowKey::down: s.setHeight(std::min(170.0, s.height() + 20)); break;
    case ArrowKey::up: s.setHeight(std::max(-170.0, s.height() - 20)); break;
    }
    return s;
}

QString encouragement(int done, int total)
{
    // A total of zero or less counts as no progress, which avoids a division by zero. A share on a
    // limit belongs to the next text: 3 of 10 gives "You're making room!".
    const double p = total > 0 ? double(done) / double(total) : 0.0;
    if (p < 0.1)
        return QStringLiteral("Let's free some space!");
    if (p < 0.3)
        return QStringLiteral("Good start—keep cleaning!");
    if (p < 0.5)
        return QStringLiteral("You're making room!");
    if (p < 0.7)
        return QStringLiteral("Halfway—keep it going!");
    if (p < 0.9)
        return QStringLiteral("Almost there—finish strong!");
    return QStringLiteral("Final stretch!");
}

bool isVerificationRun(const VictoryStats& s)
{
    return s.kept >= 1 && s.trashed == 0 && s.tetherfolded == 0 && s.sorted == 0;
}

bool usesVerificationWording(const VictoryStats& s)
{
    // Wider than isVerificationRun: a run that sorted or tetherfolded files also gets this wording
    // if nothing was trashed and no bytes were reclaimed.
    return isVerificationRun(s) || (s.trashed == 0 && s.sizeReclaimed == 0);
}

QString victorySubtitle(const VictoryStats& s, const QString& phraseSubtitle)
{
    if (usesVerificationWording(s))
        return QStringLiteral("You humanly verified %1 items.").arg(s.kept);
    return phraseSubtitle.isEmpty() ? QStringLiteral("You cleaned like a pro.") : phraseSubtitle;
}

QString victorySpeech(const VictoryStats& s, const QString& phraseTitle)
{
    // The same test as in victorySubtitle, so the spoken and the shown text switch to the
    // verification wording together.
    if (usesVerificationWording(s))
        return QStringLiteral("Verification Complete. You humanly verified %1 items.").arg(s.kept);
    const QString title = phraseTitle.isEmpty() ? QStringLiteral("Amazing work") : phraseTitle;
    return title + QStringLiteral("! You cleared ") + QString::number(s.trashed) + QLatin1Char(' ') +
           (s.trashed == 1 ? QStringLiteral("item") : QStringLiteral("items")) + QStringLiteral(" and reclaimed ") +
           spokenBytes(s.sizeReclaimed) + QLatin1Char('.');
}

QString spokenBytes(qint64 bytes)
{
    // The leading space in each pattern limits a replacement to a whole unit after the number:
    // "2.5 GB" becomes "2.5 Gigabytes", and the last pattern cannot match inside "Gigabytes". Text
    // with another unit passes through unchanged.
    QString t = ByteFormat::file(bytes);
    t.replace(QStringLiteral(" TB"), QStringLiteral(" Terabytes"));
    t.replace(QStringLiteral(" GB"), QStringLiteral(" Gigabytes"));
    t.replace(QStringLiteral(" MB"), QStringLiteral(" Megabytes"));
    t.replace(QStringLiteral(" KB"), QStringLiteral(" Kilobytes"));
    t.replace(QStringLiteral(" bytes"), QStringLiteral(" Bytes"));
    return t;
}

QString totalBox(const VictoryStats& s)
{
    // Reclaimed bytes come before the verification test, so a run with a size above zero shows its
    // size. "none" is left for a negative size outside a verification run.
    if (s.sizeReclaimed > 0)
        return QStringLiteral("reclaimed");
    if (isVerificationRun(s) || s.sizeReclaimed == 0)
        return QStringLiteral("peace");
    return QStringLiteral("none");
}

QList<QPair<QString, QString>> congratPhrases()
{
    // drawPhrase takes its range from the length of this list, so a pair can be added or removed
    // here alone, as long as one remains.
    return {{QStringLiteral("Amazing Work!"), QStringLiteral("You cleaned like a pro.")},
            {QStringLiteral("Fantastic!"), QStringLiteral("Your computer thanks you.")},
            {QStringLiteral("Crushed It!"), QStringLiteral("That was some serious cleanup.")},
            {QStringLiteral("Victory!"), QStringLiteral("Disk space reclaimed.")},
            {QStringLiteral("Well Done!"), QStringLiteral("Your drive is breathing easier.")}};
}

} // namespace FlickdeckRules

} // namespace kv
