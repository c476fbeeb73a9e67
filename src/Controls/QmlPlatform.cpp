#include "Controls/QmlPlatform.h"

#include "Controls/DesaturatedArea.h"
#include "Controls/KeyedListModel.h"
#include "Format/ByteFormat.h"

#include <QKeySequence>
#include <QQmlEngine>

namespace kv {

QString Format::bytes(double bytes) const { return ByteFormat::file(static_cast<qint64>(bytes)); }

QString Format::bytesDefaultUnits(double bytes) const
{
    return ByteFormat::fileDefaultUnits(static_cast<qint64>(bytes));
}

QString Format::shortcut(const QVariant& sequence) const
{
    QKeySequence keys;
    if (sequence.typeId() == QMetaType::QKeySequence)
        keys = sequence.value<QKeySequence>();
    else if (sequence.typeId() == QMetaType::QString)
        keys = QKeySequence(sequence.toString());
    else if (sequence.canConvert<int>())
        keys = QKeySequence(QKeySequence::StandardKey(sequence.toInt()));
    return keys.toString(QKeySequence::NativeText);
}

} // namespace kv
