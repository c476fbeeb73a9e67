#include "Format/Markup.h"

#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

// What a rich-text reader makes of the markup: the text a person sees.
QString shown(const QString& markup)
{
    QTextDocument doc;
    doc.setHtml(markup);
    return doc.toPlainText();
}

TEST(Markup, OutsideTextReadsLiterallyAsRichText)
{
    for (const QString& name : {QStringLiteral("<img src=\"file:///tmp/fifo\">"), QStringLiteral("<b>bold</b>"),
                                QStringLiteral("&lt; & &amp;"), QStringLiteral("a\"b'c"),
                                QStringLiteral("<img src=http://127.0.0.1:9/x.png>")}) {
        SCOPED_TRACE(name.toStdString());
        const QString markup = kv::Markup::escaped(name);
        EXPECT_FALSE(markup.contains(QLatin1Char('<')));
        EXPECT_EQ(shown(markup), name);
    }
}

TEST(Markup, KeepsLineBreaksAndEverySpace)
{
    const QString name = QStringLiteral("  two  spaces\nnext line");
    // A rich-text reader shows a no-break space for each kept one.
    EXPECT_EQ(shown(kv::Markup::escaped(name)).replace(QChar(0x00A0), QLatin1Char(' ')).replace(QChar(0x2028), QLatin1Char('\n')),
              name);
}

TEST(Markup, MarksRangesAndEscapesAroundThem)
{
    const QString text = QStringLiteral("a <b> passport & <img src=x> passport");
    const QString markup = kv::Markup::marked(text, {{6, 8}, {29, 8}}, QStringLiteral("font-weight:bold"));
    EXPECT_EQ(markup.count(QStringLiteral("<span style=\"font-weight:bold\">passport</span>")), 2);
    EXPECT_EQ(markup.count(QLatin1Char('<')), 4);
    EXPECT_EQ(shown(markup), text);
    // A range past the end or overlapping the one before is left unmarked.
    EXPECT_EQ(shown(kv::Markup::marked(text, {{6, 8}, {7, 2}, {30, 99}}, QStringLiteral("x"))), text);
}

} // namespace
