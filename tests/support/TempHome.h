#pragma once

#include <QString>
#include <QTemporaryDir>

namespace kvtest {

// Points HOME and the XDG variables at a fresh temporary folder for the
// lifetime of the object and restores the previous values afterwards.
class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    QString path() const { return m_dir.path(); }
    // Creates `relative` (and its parents) below the home folder; returns the absolute path.
    QString mkdir(const QString& relative) const;
    // Writes `size` bytes to `relative` below the home folder; returns the absolute path.
    QString writeFile(const QString& relative, qint64 size, char fill = 'x') const;
    QString writeFile(const QString& relative, const QByteArray& content) const;

private:
    QTemporaryDir m_dir;
    QList<QPair<QByteArray, QByteArray>> m_saved;
};

// Sets a file's modification (and access) time to `daysAgo` days before now.
void setAge(const QString& path, double daysAgo);

} // namespace kvtest
