/*
 * Checks byte counts against the exact text shown to the user, one table row per test, with a
 * separate case for the variant that writes zero as "Zero KB".
 */
#include "Format/ByteFormat.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    qint64 bytes;
    const char* text;
    // Found by GoogleTest through the argument type, so a failing row prints as its value and text
    // instead of raw bytes.
    friend void PrintTo(const Case& c, std::ostream* os) { *os << c.bytes << " -> " << c.text; }
};

class ByteFormatFile : public ::testing::TestWithParam<Case> {};

TEST_P(ByteFormatFile, MatchesPlatformText)
{
    EXPECT_EQ(kv::ByteFormat::file(GetParam().bytes).toStdString(), GetParam().text);
}

// Units step by 1000 and rounding can move a value up a unit: 999499 stays "999 KB", while 999999
// rounds to 1000 KB and becomes "1 MB". KB has no decimals, MB up to one, GB up to two.
INSTANTIATE_TEST_SUITE_P(Table, ByteFormatFile,
                         ::testing::Values(Case{0, "Zero bytes"}, Case{1, "1 byte"}, Case{2, "2 bytes"},
                                           Case{999, "999 bytes"}, Case{1000, "1 KB"}, Case{1499, "1 KB"},
                                           Case{100000, "100 KB"}, Case{999499, "999 KB"},
                                           Case{999999, "1 MB"}, Case{1500000, "1.5 MB"},
                                           Case{123456789, "123.5 MB"}, Case{1000000000, "1 GB"},
                                           Case{12345678901, "12.35 GB"}, Case{1200000000, "1.2 GB"},
                                           Case{1000000000000, "1 TB"},
                                           Case{2500000000000000, "2,500 TB"}, Case{-5, "-5 bytes"}),
                         [](const auto& info) { return std::to_string(info.index); });

TEST(ByteFormat, DefaultUnitsSayZeroKB)
{
    EXPECT_EQ(kv::ByteFormat::fileDefaultUnits(0).toStdString(), "Zero KB");
    EXPECT_EQ(kv::ByteFormat::fileDefaultUnits(1500000).toStdString(), "1.5 MB");
}

} // namespace
