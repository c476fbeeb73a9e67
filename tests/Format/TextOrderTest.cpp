#include "Format/TextOrder.h"

#include <gtest/gtest.h>

namespace {

QString fromUcs4(std::initializer_list<char32_t> cps)
{
    const std::u32string s(cps);
    return QString::fromUcs4(s.data(), qsizetype(s.size()));
}

} // namespace

// Each pair in ascending order: the first sorts strictly before the second,
// and the comparison says so from both sides.
TEST(TextOrder, OrdersByScalarValueNotByCodeUnitOrLocale)
{
    const struct {
        QString before;
        QString after;
        const char* why;
    } cases[] = {
        {QStringLiteral("！.txt"), QStringLiteral("😀.txt"), "U+FF01 before U+1F600, though its UTF-16 unit is higher"},
        {fromUcs4({0xE000}), fromUcs4({0x10000}), "private use before the first supplementary"},
        {fromUcs4({0xFFFD}), fromUcs4({0x1F4C1}), "replacement character before an emoji"},
        {"B", "a", "capitals before small letters"},
        {"file10", "file2", "not numeric"},
        {"Zebra", QStringLiteral("Äpfel"), "not by locale"},
        {"", "a", "empty first"},
        {"a", "ab", "prefix first"},
        {QStringLiteral("😀"), QStringLiteral("😁"), "two supplementary characters by value"},
    };
    for (const auto& c : cases) {
        EXPECT_LT(kv::TextOrder::compare(c.before, c.after), 0) << c.why;
        EXPECT_GT(kv::TextOrder::compare(c.after, c.before), 0) << c.why;
        EXPECT_TRUE(kv::TextOrder::lessThan(c.before, c.after)) << c.why;
    }
}

TEST(TextOrder, CanonicallyEquivalentTextsAreEqual)
{
    const QString composed = QStringLiteral("Caf\u00e9");
    const QString decomposed = QStringLiteral("Cafe\u0301");
    EXPECT_EQ(kv::TextOrder::compare(composed, decomposed), 0);
    EXPECT_EQ(kv::TextOrder::compareKeys(kv::TextOrder::key(decomposed), composed), 0);
    EXPECT_FALSE(kv::TextOrder::lessThan(composed, decomposed));
    EXPECT_FALSE(kv::TextOrder::lessThan(decomposed, composed));
}

// A name that is not UTF-8 keeps its bytes as lone surrogates: it still has
// one fixed place, and sorting with it stays a strict weak order.
TEST(TextOrder, LoneSurrogatesHaveAFixedPlace)
{
    const QString lone = QString(QChar(0xDC80)) + "x";
    const QString bmpHigh = QString(QChar(0xFFFD));
    EXPECT_NE(kv::TextOrder::compare(lone, bmpHigh), 0);
    EXPECT_EQ(kv::TextOrder::compare(lone, bmpHigh), -kv::TextOrder::compare(bmpHigh, lone));
    EXPECT_EQ(kv::TextOrder::compare(lone, lone), 0);
}
