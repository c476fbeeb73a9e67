#pragma once

#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace kvtest {

// How the item a listing showed is changed before the action on it.
enum class Swap {
    folderToLink,        // its folder moved aside, a link to another folder in its place
    folderAboveToLink,   // the same one folder higher up
    fileReplaced,        // the file moved aside, another file under its name
    fileToLink,          // the file moved aside, a link to another file under its name
};

// A file starting "listed" at <home>/<folder>/<name> (`size` bytes, sparse,
// when given), and after a swap a decoy of the same size starting "decoy"
// where the listed path now leads. Where the
// listed file itself went is listedNow(); every swap keeps it, so a test
// can tell that it was left alone.
class SwapScene {
public:
    SwapScene(const TempHome& home, const QString& folder, const QString& name, qint64 size = 0)
        : m_home(home.path()), m_folder(folder), m_name(name), m_size(size)
    {
        listedPath = home.writeFile(folder + "/" + name, QByteArray("listed"));
        if (size > 0)
            QFile::resize(listedPath, size);
        m_listedNow = listedPath;
    }

    QString listedPath;
    QString listedNow() const { return m_listedNow; }
    QString decoyPath() const { return m_decoy; }

    void apply(Swap swap)
    {
        const QString top = m_folder.section('/', 0, 0);
        switch (swap) {
        case Swap::folderToLink:
        case Swap::folderAboveToLink: {
            const QString moved = swap == Swap::folderToLink ? m_folder : top;
            const QString rest = m_folder.mid(moved.size());   // "" or "/Films"
            QDir(m_home).rename(moved, moved + ".old");
            m_listedNow = m_home + "/" + moved + ".old" + rest + "/" + m_name;
            const QString decoyFolder = m_home + "/Decoy/" + moved;
            QDir().mkpath(decoyFolder + rest);
            m_decoy = decoyFolder + rest + "/" + m_name;
            write(m_decoy);
            QFile::link(decoyFolder, m_home + "/" + moved);
            break;
        }
        case Swap::fileReplaced:
            m_listedNow = m_home + "/" + m_folder + "/.aside-" + m_name;
            QFile::rename(listedPath, m_listedNow);
            m_decoy = listedPath;
            write(m_decoy);
            break;
        case Swap::fileToLink:
            m_listedNow = m_home + "/" + m_folder + "/.aside-" + m_name;
            QFile::rename(listedPath, m_listedNow);
            QDir().mkpath(m_home + "/Decoy");
            m_decoy = m_home + "/Decoy/" + m_name;
            write(m_decoy);
            QFile::link(m_decoy, listedPath);
            break;
        }
    }

    bool listedStays() const { return contentOf(m_listedNow).startsWith("listed"); }
    bool decoyStays() const { return contentOf(m_decoy).startsWith("decoy"); }
    bool bothStay() const { return listedStays() && decoyStays(); }
    QString describe() const
    {
        return QStringLiteral("listed at %1: %2; decoy at %3: %4")
            .arg(m_listedNow, QString::fromUtf8(contentOf(m_listedNow)), m_decoy, QString::fromUtf8(contentOf(m_decoy)));
    }

private:
    void write(const QString& path) const
    {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            f.write("decoy");
            if (m_size > 0)
                f.resize(m_size);
        }
    }
    static QByteArray contentOf(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.read(6) : QByteArray("<missing>");
    }

    QString m_home;
    QString m_folder;
    QString m_name;
    qint64 m_size = 0;
    QString m_listedNow;
    QString m_decoy;
};

} // namespace kvtest
