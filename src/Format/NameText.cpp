#include "Format/NameText.h"

namespace kv::NameText {

QString oneLine(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u == u'\n' || u == u'\r' || u == 0x2028 || u == 0x2029)
            out += lineBreakMark;
        else
            out += c;
    }
    return out;
}

} // namespace kv::NameText
