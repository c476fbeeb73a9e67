/*
 * Hands a previewed file to the desktop: opening and revealing go through Workspace, and mail goes
 * to the xdg-email tool when the executable search finds it.
 */
#include "ImportantItems/PreviewActions.h"

#include "Platform/Process.h"
#include "Platform/Workspace.h"

#include <QStandardPaths>

namespace kv {

namespace {
QString xdgEmail() { return QStandardPaths::findExecutable(QStringLiteral("xdg-email")); }
} // namespace

bool PreviewActions::canEmail() const { return !xdgEmail().isEmpty(); }

void PreviewActions::open(const QString& path) { Workspace::openFile(path); }

void PreviewActions::reveal(const QString& path) { Workspace::reveal(path); }

void PreviewActions::email(const QString& path)
{
    // Looked up afresh on each call; when the tool is missing, nothing is started.
    const QString tool = xdgEmail();
    if (!tool.isEmpty())
        startDetachedProcess(tool, {QStringLiteral("--attach"), path});
}

void PreviewActions::share(const QString&) {}

} // namespace kv
