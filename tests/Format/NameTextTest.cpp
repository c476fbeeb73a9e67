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
