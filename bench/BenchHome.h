#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Points HOME and the XDG folders at `home`, so a benchmark reads and writes
// only a throwaway home and never the user's own.
inline void pointHomeAt(const QString& home)
{
    const QByteArray h = home.toLocal8Bit();
    qputenv("HOME", h);
    qputenv("XDG_DATA_HOME", h + "/.local/share");
    qputenv("XDG_CONFIG_HOME", h + "/.config");
    qputenv("XDG_CACHE_HOME", h + "/.cache");
    qputenv("XDG_STATE_HOME", h + "/.local/state");
}

// Screens drawn without a display, by the software renderer, unless the
// environment already says otherwise: the same figures on every machine.
inline void drawOffscreenUnlessAsked()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
}
