#include "Marketing/ScreenshotService.h"

#include "Files/Trash.h"
#include "Platform/Background.h"
#include "Platform/Console.h"
#include "Platform/Paths.h"

#include <QDir>
#include <QFileInfo>

// The scripted run's screen list and options, the marketing folder and
// the names written to it since start-up. The captures themselves, what the
// user is told about them and their export each have a file of their own
// (ScreenshotCapture, ScreenshotNotices, ScreenshotExport).

namespace kv {

ScreenshotService::ScreenshotService() : m_targets(ScreenshotTarget::allTargets()) {}

ScreenshotService& ScreenshotService::shared()
{
    static ScreenshotService instance;
    return instance;
}

void ScreenshotService::setGenerating(bool on)
{
    if (on == m_generating)
        return;
    m_generating = on;
    emit isGeneratingChanged();
}

void ScreenshotService::setTargets(const QList<ScreenshotTarget>& targets)
{
    m_targets = targets;
    emit targetsChanged();
}

QVariantList ScreenshotService::targetsForQml() const
{
    QVariantList rows;
    for (const ScreenshotTarget& t : m_targets) {
        QVariantList subs;
        for (const auto& s : t.subScreens)
            subs << QVariantMap{{QStringLiteral("id"), s.id},
                                {QStringLiteral("filename"), s.filename},
                                {QStringLiteral("displayName"), s.displayName},
                                {QStringLiteral("isEnabled"), s.isEnabled}};
        rows << QVariantMap{{QStringLiteral("id"), t.id},
                            {QStringLiteral("tabIndex"), t.tabIndex},
                            {QStringLiteral("filename"), t.filename},
                            {QStringLiteral("displayName"), t.displayName},
                            {QStringLiteral("tagline"), t.tagline},
                            {QStringLiteral("isEnabled"), t.isEnabled},
                            {QStringLiteral("subScreens"), subs}};
    }
    return rows;
}

int ScreenshotService::enabledCount() const
{
    int n = 0;
    for (const ScreenshotTarget& t : m_targets) {
        n += t.isEnabled ? 1 : 0;
        for (const auto& s : t.subScreens)
            n += s.isEnabled ? 1 : 0;
    }
    return n;
}

void ScreenshotService::setIncludeScreenNameCaption(bool on)
{
    if (on == m_caption)
        return;
    m_caption = on;
    emit includeScreenNameCaptionChanged();
}

void ScreenshotService::setIncludeBorder(bool on)
{
    if (on == m_border)
        return;
    m_border = on;
    emit includeBorderChanged();
}

QStringList ScreenshotService::sessionGeneratedFilenames() const { return m_generatedOrder; }

void ScreenshotService::setTargetEnabled(int index, bool on)
{
    if (index < 0 || index >= m_targets.size() || m_targets[index].isEnabled == on)
        return;
    m_targets[index].isEnabled = on;
    emit targetsChanged();
}

void ScreenshotService::setSubScreenEnabled(int index, int sub, bool on)
{
    if (index < 0 || index >= m_targets.size() || sub < 0 || sub >= m_targets[index].subScreens.size()
        || m_targets[index].subScreens[sub].isEnabled == on)
        return;
    m_targets[index].subScreens[sub].isEnabled = on;
    emit targetsChanged();
}

static void setAll(QList<ScreenshotTarget>& targets, bool rows, bool subs)
{
    for (ScreenshotTarget& t : targets) {
        t.isEnabled = rows;
        for (auto& s : t.subScreens)
            s.isEnabled = subs;
    }
}

void ScreenshotService::selectAll() { setAll(m_targets, true, true); emit targetsChanged(); }
void ScreenshotService::deselectAll() { setAll(m_targets, false, false); emit targetsChanged(); }
void ScreenshotService::mainScreensOnly() { setAll(m_targets, true, false); emit targetsChanged(); }

QString ScreenshotService::marketingFolderPath() const { return Paths::join(Paths::desktop(), folderName); }

void ScreenshotService::clearOldScreenshots(std::function<void(int moved)> done)
{
    runInBackground(
        this,
        [folder = marketingFolderPath()] {
            const QStringList ours = ScreenshotTarget::allFilenames();
            int moved = 0;
            const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
            for (const QFileInfo& fi : entries) {
                if (fi.suffix().toLower() != QLatin1String("png") || fi.isSymLink() || !ours.contains(fi.completeBaseName()))
                    continue;
                auto r = Trash::moveToTrash(fi.absoluteFilePath());
                if (r)
                    ++moved;
                else
                    Console::line(QStringLiteral("❌ Could not move %1 to the Trash: %2").arg(fi.fileName(), r.error()));
            }
            Console::line(QStringLiteral("🗑️ Cleared old marketing screenshots"));
            return moved;
        },
        [done = std::move(done)](int moved) {
            if (done)
                done(moved);
        });
}

void ScreenshotService::record(const QString& name)
{
    if (m_generated.contains(name))
        return;
    m_generated.insert(name);
    m_generatedOrder << name;
    emit sessionGeneratedFilenamesChanged();
}

void ScreenshotService::fail(const QString& message)
{
    Console::line(QStringLiteral("❌ ") + message);
    m_lastError = message;
    emit lastErrorChanged();
}

} // namespace kv
