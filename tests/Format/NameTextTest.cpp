#include "Format/NameText.h"

#include <gtest/gtest.h>

using kv::NameText::oneLine;

TEST(NameText, EveryLineBreakBecomesOneMark)
{
    const struct {
        QString name;
        QString shown;
    } cases[] = {
        {"plain.txt", "plain.txt"},
        {"nl\ng.txt", "nl⏎g.txt"},
        {"two\r\nbreaks", "two⏎⏎breaks"},
        {QString("line") + QChar(0x2028) + "sep", "line⏎sep"},
        {"\n", "⏎"},
        {"tab\tstays", "tab\tstays"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(oneLine(c.name), c.shown) << c.name.toStdString();
    EXPECT_NE(oneLine("nl\ng.txt"), oneLine("nl\nt.txt"));
}

// A byte that is not UTF-8 (kept as a lone surrogate) is shown, and given to
// assistive technology, as U+FFFD, the mark the lists draw, not as the "?"
// an encoder writes; text typed over the shown name gives the byte back.
TEST(NameText, AByteThatIsNotUtf8IsShownAsTheReplacementMark)
{
    const QString latin1 = QString("caf") + QChar(0xDCE9) + "\n2.txt";   // "caf\xe9\n2.txt"
    const QString emoji = QString::fromUtf8("snap 😀.png");           // a pair, not a lone half
    const QString shown = oneLine(latin1);
    EXPECT_EQ(shown, QString::fromUtf8("caf\uFFFD⏎2.txt"));
    EXPECT_EQ(shown.toUtf8(), QString::fromUtf8("caf\uFFFD⏎2.txt").toUtf8());
    EXPECT_EQ(oneLine(emoji), emoji);
    EXPECT_EQ(oneLine(QString(QChar(0xD83D))), QString(QChar(QChar::ReplacementCharacter)));

    using kv::NameText::fromOneLine;
    EXPECT_EQ(fromOneLine(shown, latin1), latin1);
    EXPECT_EQ(fromOneLine(shown + " copy", latin1), latin1 + " copy");
    EXPECT_EQ(fromOneLine(oneLine(emoji), emoji), emoji);
    // A mark the name itself held stays one.
    const QString marked = QString::fromUtf8("odd \uFFFD name");
    EXPECT_EQ(fromOneLine(oneLine(marked), marked), marked);
}
