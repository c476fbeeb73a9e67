#include "Format/TextOrder.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <algorithm>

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
    }
}

TEST(TextOrder, CanonicallyEquivalentTextsAreEqual)
{
    const QString composed = QStringLiteral("Caf\u00e9");
    const QString decomposed = QStringLiteral("Cafe\u0301");
    EXPECT_EQ(kv::TextOrder::compare(composed, decomposed), 0);
    EXPECT_EQ(kv::TextOrder::compareKeys(kv::TextOrder::key(decomposed), composed), 0);
    // Equal texts keep their order in a sort, whichever form comes first.
    for (const QStringList& pair : {QStringList{composed, decomposed}, QStringList{decomposed, composed}}) {
        QStringList sorted = pair;
        kv::TextOrder::sortTexts(sorted);
        EXPECT_EQ(sorted, pair);
    }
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

// Sorting with keys worked out once puts a list in exactly the order that
// comparing the texts themselves gives, both ways, equal texts (composed and
// decomposed spellings, repeats) keeping their places.
TEST(TextOrder, SortingByKeysKeepsTheComparisonsOrder)
{
    const QStringList alphabet{"a", "B", "e", QStringLiteral("\u00e9"), QStringLiteral("e\u0301"), "1", "10",
                               QStringLiteral("\u0323\u0307"), QStringLiteral("\u0307\u0323"), QStringLiteral("\U0001F600"),
                               QStringLiteral("\uFF01"), QString(QChar(0xDC80))};
    QRandomGenerator random(7);
    struct Row {
        QString name;
        int place;
    };
    QList<Row> rows;
    for (int i = 0; i < 400; ++i) {
        QString name;
        for (int n = int(random.bounded(i % 10 == 0 ? 40 : 4)); n >= 0; --n)
            name += alphabet[int(random.bounded(alphabet.size()))];
        rows << Row{name, i};
    }
    // Keys are the canonical composition, long runs of marks out of order
    // included (sorted ahead of Qt's own ordering pass, which is slow on them).
    QString longRun = QStringLiteral("a");
    for (int i = 0; i < 40; ++i)
        longRun += i % 3 == 0 ? QStringLiteral("\u0301") : i % 3 == 1 ? QStringLiteral("\u0323") : QStringLiteral("\U0001D167");
    for (const QString& text : {longRun, longRun + QStringLiteral("\u1EB9") + longRun.mid(1) + "z",
                                QStringLiteral("\u0344") + longRun.mid(1), QString(QChar(0xDC80)) + longRun.mid(1)})
        EXPECT_EQ(kv::TextOrder::key(text), text.normalized(QString::NormalizationForm_C));
    for (const Row& r : rows)
        ASSERT_EQ(kv::TextOrder::key(r.name), r.name.normalized(QString::NormalizationForm_C));

    for (const auto direction : {kv::TextOrder::Direction::ascending, kv::TextOrder::Direction::descending}) {
        const bool down = direction == kv::TextOrder::Direction::descending;
        QList<Row> expected = rows;
        std::stable_sort(expected.begin(), expected.end(), [down](const Row& a, const Row& b) {
            const int c = kv::TextOrder::compare(a.name, b.name);
            return down ? c > 0 : c < 0;
        });
        QList<Row> sorted = rows;
        kv::TextOrder::sortByText(sorted, [](const Row& r) { return r.name; }, direction);
        ASSERT_EQ(sorted.size(), expected.size());
        for (qsizetype i = 0; i < sorted.size(); ++i)
            ASSERT_EQ(sorted[i].place, expected[i].place) << "at " << i << (down ? " descending" : " ascending");

        // A tie-breaker orders equal texts, here latest first.
        QList<Row> tied = rows;
        kv::TextOrder::sortByText(
            tied, [](const Row& r) { return r.name; }, direction,
            [](const Row& a, const Row& b) { return a.place > b.place; });
        for (qsizetype i = 1; i < tied.size(); ++i) {
            const int c = kv::TextOrder::compare(tied[i - 1].name, tied[i].name);
            ASSERT_TRUE(down ? c >= 0 : c <= 0) << i;
            if (c == 0)
                ASSERT_GT(tied[i - 1].place, tied[i].place) << i;
        }
    }
}
