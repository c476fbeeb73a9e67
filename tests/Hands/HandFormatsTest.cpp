/*
 * Checks the JSON forms in which hand packs and a user hand's editing values are stored, and the
 * rules for names and picture paths. Both forms are tried in each direction: text that must decode
 * or fail, values whose encoded bytes must match exactly, and a round trip that gives back an
 * equal value. The tests pass literals straight to the functions and touch no files.
 */
#include "Hands/HandModels.h"

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::HandFormats;

TEST(HandFormats, ManifestDecodesRequiredKeysAndOptionalMirror)
{
    // The unknown key extra is ignored, and a null mirror reads as if it were absent, so the three
    // hands give no value, true and no value.
    const QByteArray json = R"({"packId":"p","packName":"P","version":"2","author":"A","extra":1,
        "hands":[{"id":"a","name":"A","imagePath":"a.png","category":"c"},
                 {"id":"b","name":"B","imagePath":"img/b.png","category":"c","mirror":true},
                 {"id":"c","name":"C","imagePath":"c.png","category":"c","mirror":null}]})";
    const auto pack = decodePack(json);
    ASSERT_TRUE(pack.ok()) << pack.error().toStdString();
    ASSERT_EQ(pack.value().hands.size(), 3);
    EXPECT_FALSE(pack.value().hands[0].mirror.has_value());
    EXPECT_EQ(pack.value().hands[1].mirror, std::optional<bool>(true));
    EXPECT_FALSE(pack.value().hands[2].mirror.has_value());
    EXPECT_EQ(pack.value().hands[1].imagePath, "img/b.png");
}

TEST(HandFormats, ManifestWithAMissingOrMistypedKeyIsUnreadable)
{
    // In turn: no packId, a numeric version, no hands, a hand without imagePath, a mirror that is
    // text, an array at the top, and cut-off JSON. One bad hand makes the whole pack unreadable.
    const char* cases[] = {
        R"({"packName":"P","version":"1","author":"A","hands":[]})",
        R"({"packId":"p","packName":"P","version":1,"author":"A","hands":[]})",
        R"({"packId":"p","packName":"P","version":"1","author":"A"})",
        R"({"packId":"p","packName":"P","version":"1","author":"A","hands":[{"id":"a","name":"A","category":"c"}]})",
        R"({"packId":"p","packName":"P","version":"1","author":"A","hands":[{"id":"a","name":"A","imagePath":"a","category":"c","mirror":"yes"}]})",
        R"([])",
        R"({"packId":)",
    };
    for (const char* c : cases)
        EXPECT_FALSE(decodePack(c).ok()) << c;
}

TEST(HandFormats, WrittenManifestKeepsFieldOrderAndOmitsAnAbsentMirror)
{
    HandPack pack{"custom_pack", "My Custom Hands", "1.0", "User",
                  {{"custom_1", "Mine \"one\"", "custom_1.png", "custom", false}, {"x", "X", "x.png", "k", std::nullopt}}};
    EXPECT_EQ(encodePack(pack),
              R"({"packId":"custom_pack","packName":"My Custom Hands","version":"1.0","author":"User","hands":[)"
              R"({"id":"custom_1","name":"Mine \"one\"","imagePath":"custom_1.png","category":"custom","mirror":false},)"
              R"({"id":"x","name":"X","imagePath":"x.png","category":"k"}]})");
    EXPECT_EQ(decodePack(encodePack(pack)).value(), pack);
}

TEST(HandFormats, MetadataRoundTripsAndNeedsEveryKey)
{
    const HandMetadata meta{0.6, 90, true, 150, -12.5, "My New Hand"};
    EXPECT_EQ(encodeMetadata(meta),
              R"({"scale":0.6,"rotation":90,"mirror":true,"offsetX":150,"offsetY":-12.5,"name":"My New Hand"})");
    EXPECT_EQ(decodeMetadata(encodeMetadata(meta)).value(), meta);
    // Here mirror is required, unlike in a manifest's hand: the first text lacks it, and the
    // second gives scale as text.
    EXPECT_FALSE(decodeMetadata(R"({"scale":1,"rotation":0,"offsetX":0,"offsetY":0,"name":"n"})").ok());
    EXPECT_FALSE(decodeMetadata(R"({"scale":"1","rotation":0,"mirror":false,"offsetX":0,"offsetY":0,"name":"n"})").ok());
}

TEST(HandFormats, NamesAndPackPathsAreChecked)
{
    for (const char* ok : {"hand_woman", "custom_1F2E-aa", "A-b_9"})
        EXPECT_TRUE(isValidName(ok)) << ok;
    for (const char* bad : {"", "..", "a b", "a/b", "a.b", "ä", "CustomHands/.."})
        EXPECT_FALSE(isValidName(QString::fromUtf8(bad))) << bad;
    for (const char* ok : {"a.png", "img/a.png", "x/y/z.webp"})
        EXPECT_TRUE(isSafeRelativePath(ok)) << ok;
    // "./a.png" and "img//a.png" would stay inside the pack, yet are refused like the paths that
    // climb out.
    for (const char* bad : {"", "/etc/passwd", "../a.png", "img/../../a.png", "img//a.png", "./a.png", "a\\b.png"})
        EXPECT_FALSE(isSafeRelativePath(bad)) << bad;
}
