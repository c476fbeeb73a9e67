/*
 * Gives the demo tests shared helpers: capture of standard output, a whole-file read, a reset of
 * the demo settings and a small manifest. Tests take minimalManifest(), alter it if need be and
 * turn it into bytes with toJson(). resetGate() changes process-wide state, so the fixture that
 * uses it runs it before and after each test.
 */
#pragma once

#include "Demo/DemoDataService.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Platform/SettingsKeys.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <gtest/gtest.h>

namespace demotest {

// Captures everything written to standard output while it lives.
class StdoutCapture {
public:
    StdoutCapture() { testing::internal::CaptureStdout(); }
    ~StdoutCapture()
    {
        // googletest allows one capture of standard output at a time, so a test that leaves early
        // without take() must still end it here.
        if (!m_taken)
            testing::internal::GetCapturedStdout();
    }
    QString take()
    {
        m_taken = true;
        return QString::fromStdString(testing::internal::GetCapturedStdout());
    }

private:
    bool m_taken = false;
};

inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Real data, marketing flag clear, and every observer told so.
inline void resetGate()
{
    kv::DemoBadge::setMarketingMode(false);
    kv::UserDefaults::standard().setValue(kv::SettingsKeys::demoModeTypeRaw, QStringLiteral("off"));
    kv::NotificationCenter::defaultCenter().post(kv::Notifications::demoModeChanged);
}

// The smallest manifest that loads: persona, hardware and network figures.
inline QJsonObject minimalManifest()
{
    return QJsonDocument::fromJson(R"({
      "persona": {"id": "gamer", "name": "Student Gamer", "macModel": "iMac Intel", "icon": "gamecontroller.fill"},
      "hardware": {"internalDrive": {"name": "Macintosh HD", "totalSpaceGB": 494, "usedSpaceGB": 380},
                   "externalDrives": []},
      "networkStats": {"downloadMbps": 100, "uploadMbps": 20, "pingMs": 10}
    })").object();
}

inline QByteArray toJson(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

} // namespace demotest
