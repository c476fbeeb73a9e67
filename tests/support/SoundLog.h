#pragma once

#include "Platform/SystemSound.h"

#include <QStringList>

#include <utility>

namespace kvtest {

// Records the named sounds played while it lives, instead of sounding them.
class SoundLog {
public:
    SoundLog()
    {
        m_previous = kv::SystemSound::setPlayer([this](const QString& name) { m_names << name; });
    }
    ~SoundLog() { kv::SystemSound::setPlayer(m_previous); }
    SoundLog(const SoundLog&) = delete;
    SoundLog& operator=(const SoundLog&) = delete;
    // The names played so far; take() also forgets them.
    const QStringList& names() const { return m_names; }
    QStringList take() { return std::exchange(m_names, {}); }

private:
    kv::SystemSound::Player m_previous;
    QStringList m_names;
};

} // namespace kvtest
