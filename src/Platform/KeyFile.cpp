/*
 * Finds one value in key file text in a single pass that stops at the first match, with
 * valueInFile feeding it the start of a file.
 */
#include "Platform/KeyFile.h"

#include "Platform/RegularFile.h"

#include <QFile>

namespace kv::KeyFile {

QString value(const QByteArray& text, const QByteArray& group, const QByteArray& key)
{
    const QByteArray header = '[' + group + ']';
    // With "=" in the prefix, the key "Name" does not match "Name[de]=" or "NameX=".
    const QByteArray prefix = key + '=';
    bool inGroup = false;
    for (const QByteArray& raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('['))
            inGroup = line == header;
        else if (inGroup && line.startsWith(prefix))
            return QString::fromUtf8(line.mid(prefix.size()));
    }
    return {};
}

QString valueInFile(const QString& path, const QByteArray& group, const QByteArray& key)
{
    QFile f;
    if (!RegularFile::openForReading(f, path))
        return {};
    return value(f.read(64 * 1024), group, key);
}

} // namespace kv::KeyFile
