/*
 * Hands the swipe review's rules to QML in types a view can read: optional decisions become a name
 * or an empty string, and structs become maps with fixed string keys. Nothing is stored between
 * calls. A caller that keeps one result of drawPhrase and passes its title and subtitle to victory
 * gets shown and spoken texts that belong to the same phrase.
 */
#include "Platform/QmlSingleton.h"

#include "Flickdeck/ArrowKeyMonitor.h"
#include "Flickdeck/FireworksItem.h"
#include "Flickdeck/FlickdeckPreview.h"
#include "Flickdeck/FlickdeckQml.h"
#include "Flickdeck/FlickdeckService.h"
#include "Flickdeck/FlickdeckSounds.h"
#include "Flickdeck/FlickdeckViewModel.h"
#include "Format/ByteFormat.h"

#include <QRandomGenerator>

namespace kv {

QString FlickdeckRulesQml::stampFor(double dx, double dy) const
{
    const auto a = FlickdeckRules::stampFor(dx, dy);
    return a ? actionName(*a) : QString();
}

QString FlickdeckRulesQml::joystickDirection(double dx, double dy) const
{
    const auto a = FlickdeckRules::joystickDirection(dx, dy);
    return a ? actionName(*a) : QString();
}

QVariantMap FlickdeckRulesQml::keyFace(const QString& setting) const
{
    const FlickdeckRules::KeyFace f = FlickdeckRules::keyFace(setting);
    return {{QStringLiteral("label"), f.label}, {QStringLiteral("color"), f.color}, {QStringLiteral("action"), actionName(f.action)}};
}

QSizeF FlickdeckRulesQml::joystickKeyStep(const QString& key, bool pressed, double w, double h) const
{
    using FlickdeckRules::ArrowKey;
    // Down is the fallback, so a string other than "left", "right" or "up" also counts as the down
    // key; the comparison is case-sensitive.
    const ArrowKey k = key == QLatin1String("left")    ? ArrowKey::left
                       : key == QLatin1String("right") ? ArrowKey::right
                       : key == QLatin1String("up")    ? ArrowKey::up
                                                       : ArrowKey::down;
    return FlickdeckRules::joystickKeyStep(k, pressed, QSizeF(w, h));
}

QVariantMap FlickdeckRulesQml::victory(int kept, int trashed, int tetherfolded, int sorted, double sizeReclaimed,
                                       const QString& phraseTitle, const QString& phraseSubtitle) const
{
    // The size comes in as a double because QML numbers are doubles; the cast drops a fraction,
    // and whole byte counts stay exact up to 2^53.
    const FlickdeckRules::VictoryStats s{kept, trashed, tetherfolded, sorted, qint64(sizeReclaimed)};
    const bool verification = FlickdeckRules::isVerificationRun(s);
    return {
        {QStringLiteral("verification"), verification},
        {QStringLiteral("title"), verification ? QStringLiteral("Verification Complete!")
                                               : (phraseTitle.isEmpty() ? QStringLiteral("Amazing Work!") : phraseTitle)},
        {QStringLiteral("subtitle"), FlickdeckRules::victorySubtitle(s, phraseSubtitle)},
        {QStringLiteral("speech"), FlickdeckRules::victorySpeech(s, phraseTitle)},
        {QStringLiteral("totalBox"), FlickdeckRules::totalBox(s)},
        {QStringLiteral("sizeText"), ByteFormat::file(s.sizeReclaimed)},
    };
}

QVariantMap FlickdeckRulesQml::drawPhrase() const
{
    const auto pool = FlickdeckRules::congratPhrases();
    // The upper bound is exclusive, so a pool of five gives indexes 0 to 4. The pool must not be
    // empty.
    const auto& p = pool[QRandomGenerator::global()->bounded(int(pool.size()))];
    return {{QStringLiteral("title"), p.first}, {QStringLiteral("subtitle"), p.second}};
}

} // namespace kv
