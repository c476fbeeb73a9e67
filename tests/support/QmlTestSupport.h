#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <memory>

class QObject;
class QQmlEngine;

namespace kvtest {

// The messages collected by the handlers below since the list was cleared.
QStringList& qmlWarnings();

// Message handler collecting warnings that name one of the application's
// QML files (a binding loop, a reference error, a failed type).
void captureQmlWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message);

// Message handler collecting every warning, whatever its source.
void captureAllWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message);

// Starts the application as a launch does (demo switch off), writes
// "hasCompletedSetup", registers the QML types and builds the main window in
// `engine`. Null, with the reason in `error`, when the window cannot be built.
std::unique_ptr<QObject> createMainWindow(QQmlEngine& engine, bool setupDone, QString* error);

// The object called `name` below `root`: QObject children first, then the
// visual item tree (repeated delegates and popups are only reachable there).
QObject* findObject(QObject* root, const QString& name);

// Processes events until `done` holds or `ms` milliseconds pass; true when it holds.
bool waitUntil(const std::function<bool()>& done, int ms = 5000);

} // namespace kvtest
