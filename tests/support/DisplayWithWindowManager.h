#pragma once

#include "support/QmlTestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QSize>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kvtest {

// Runs the current test again in a process of its own with `extra` added to
// its environment; the child's result is this test's (a crash included).
inline void rerunInChild(const QList<QPair<QString, QString>>& extra, int timeoutMs = 240'000)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : extra)
        env.insert(name, value);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1.%2").arg(info->test_suite_name(), info->name())});
    ASSERT_TRUE(child.waitForStarted());
    const bool ended = child.waitForFinished(timeoutMs);
    if (!ended)
        child.kill();
    const QString output = QString::fromLocal8Bit(child.readAll());
    ASSERT_TRUE(ended) << output.toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << "the child crashed\n" << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

// A virtual X display with a window manager on it (Xvfb and openbox), for
// what only a window manager does: maximising, keeping a maximised window's
// normal size, framing windows. `screens` side by side (one display through
// Xinerama); `openboxConfig`, when given, is the window manager's rc.xml.
// Both processes go with the object.
class DisplayWithWindowManager {
public:
    explicit DisplayWithWindowManager(const QList<QSize>& screens = {QSize(1366, 768)},
                                      const QString& openboxConfig = {})
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString wm = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        const QString xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
        if (xvfb.isEmpty() || wm.isEmpty() || xprop.isEmpty()) {
            m_missing = true;
            m_whyNot = QStringLiteral("needs Xvfb, openbox and xprop");
            return;
        }
        // Each try on a display number of its own, drawn at random from a
        // wide range. Letting the server pick the lowest free number made
        // parallel tests reuse one that a server just ending still held (its
        // exit took the new server's socket with it); a number made from the
        // process id wrapped with the machine's process numbers and met a
        // running test's. A number another server holds after all makes this
        // try fail at once (the server refuses it, or the window manager
        // finds no display), and the next try takes another.
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (attempt > 0)
                stop();
            m_whyNot.clear();
            m_display.clear();
            const QString number = QString::number(QRandomGenerator::global()->bounded(1000, 60000));
            if (tryStart(number, screens, openboxConfig, xvfb, wm, xprop))
                return;
        }
    }
    ~DisplayWithWindowManager() { stop(); }
    DisplayWithWindowManager(const DisplayWithWindowManager&) = delete;
    DisplayWithWindowManager& operator=(const DisplayWithWindowManager&) = delete;

    bool ok() const { return m_whyNot.isEmpty(); }
    // The programs are not installed: the test cannot run here. Anything
    // else that keeps the display from starting is a failure.
    bool missing() const { return m_missing; }
    QString whyNot() const { return m_whyNot; }
    QString display() const { return m_display; }
    // For a test that makes the window manager slow (stops and resumes it).
    qint64 windowManagerPid() const { return m_wm.processId(); }

private:
    bool tryStart(const QString& number, const QList<QSize>& screens, const QString& openboxConfig,
                  const QString& xvfb, const QString& wm, const QString& xprop)
    {
        QStringList args{QStringLiteral(":") + number, "-displayfd", "1", "-nolisten", "tcp"};
        if (screens.size() > 1)
            args << "+xinerama";
        for (int i = 0; i < screens.size(); ++i)
            args << "-screen" << QString::number(i)
                 << QStringLiteral("%1x%2x24").arg(screens[i].width()).arg(screens[i].height());
        // Their messages go to files: a pipe that no one reads while this
        // process waits for its child blocks the server once it is full.
        m_server.setStandardErrorFile(m_logs.filePath(QStringLiteral("xvfb.log")));
        m_server.start(xvfb, args);
        // A busy machine can take its time: the bounds only stop a hang, and
        // a server or window manager that dies ends the wait at once.
        const auto gone = [](const QProcess& p) { return p.state() == QProcess::NotRunning; };
        if (!m_server.waitForStarted() ||
            !waitUntil([&] { return m_server.canReadLine() || gone(m_server); }, 120'000) || !m_server.canReadLine()) {
            m_whyNot = QStringLiteral("Xvfb did not start: ") + log(QStringLiteral("xvfb.log"));
            return false;
        }
        m_display = QStringLiteral(":") + QString::fromLatin1(m_server.readLine().trimmed());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        m_wm.setProcessEnvironment(env);
        // The number is written once the server has its sockets, which can
        // be before it answers a client: the window manager, which gives up
        // at once when the display does not answer, starts only after it
        // does.
        auto answers = [&] {
            QProcess ask;
            ask.setProcessEnvironment(env);
            ask.start(xprop, {"-root", "_NET_SUPPORTED"});
            return ask.waitForFinished(5000) && ask.exitStatus() == QProcess::NormalExit && ask.exitCode() == 0;
        };
        if (!waitUntil([&] { return gone(m_server) || answers(); }, 120'000) || gone(m_server)) {
            m_whyNot = QStringLiteral("Xvfb did not answer on ") + m_display + QStringLiteral(": ") +
                       log(QStringLiteral("xvfb.log"));
            return false;
        }
        QStringList wmArgs{"--sm-disable"};
        if (!openboxConfig.isEmpty())
            wmArgs << "--config-file" << openboxConfig;
        m_wm.setStandardOutputFile(m_logs.filePath(QStringLiteral("openbox.log")));
        m_wm.setProcessChannelMode(QProcess::MergedChannels);
        m_wm.start(wm, wmArgs);
        // Ready once it names itself on the root window.
        auto managed = [&] {
            QProcess ask;
            ask.setProcessEnvironment(env);
            ask.start(xprop, {"-root", "_NET_SUPPORTING_WM_CHECK"});
            ask.waitForFinished(5000);
            return ask.readAll().contains("window id");
        };
        if (!m_wm.waitForStarted() || !waitUntil([&] { return gone(m_wm) || managed(); }, 120'000) || gone(m_wm)) {
            m_whyNot = QStringLiteral("openbox did not start on ") + m_display + QStringLiteral(": ") +
                       log(QStringLiteral("openbox.log")) + QStringLiteral("\nXvfb: ") + log(QStringLiteral("xvfb.log"));
            return false;
        }
        return true;
    }

    void stop()
    {
        for (QProcess* p : {&m_wm, &m_server}) {
            if (p->state() == QProcess::NotRunning)
                continue;
            p->terminate();
            if (!p->waitForFinished(5000))
                p->kill();
            p->waitForFinished(5000);
        }
    }

    QString log(const QString& name) const
    {
        QFile file(m_logs.filePath(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll().right(2000)) : QString();
    }

    QTemporaryDir m_logs;
    QProcess m_server;
    QProcess m_wm;
    QString m_display;
    QString m_whyNot;
    bool m_missing = false;
};

// Waits until the application's main window has been fitted to its screen
// under a window manager (it may resize and move once after it shows).
inline bool fittedToScreen(QObject* mainWindow)
{
    QObject* room = findByName(mainWindow, QStringLiteral("windowRoom"));
    return room && waitUntil([&] { return room->property("placed").toBool(); }, 10'000);
}

} // namespace kvtest
