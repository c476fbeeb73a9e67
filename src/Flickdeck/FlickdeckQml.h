#pragma once

#include "Flickdeck/FlickdeckRules.h"

#include <QObject>
#include <QSizeF>
#include <QVariantMap>

namespace kv {

// The game's rules for the views (singleton "FlickdeckRules"): stamps,
// joystick and key thresholds, the progress line and the celebration texts.
class FlickdeckRulesQml : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Action names ("keep", "trash", "tetherfold", "tidyloom") or "".
    Q_INVOKABLE QString stampFor(double dx, double dy) const;
    Q_INVOKABLE QString joystickDirection(double dx, double dy) const;
    Q_INVOKABLE QSizeF stickOffset(double dx, double dy) const { return FlickdeckRules::stickOffset(dx, dy); }
    // {label, color, action} of the key for an up/down setting.
    Q_INVOKABLE QVariantMap keyFace(const QString& setting) const;
    // "left", "right", "up", "down": the joystick test view's offset after a key event.
    Q_INVOKABLE QSizeF joystickKeyStep(const QString& key, bool pressed, double w, double h) const;
    Q_INVOKABLE QString encouragement(int done, int total) const { return FlickdeckRules::encouragement(done, total); }
    // The celebration's texts for the given counts and drawn phrase.
    Q_INVOKABLE QVariantMap victory(int kept, int trashed, int tetherfolded, int sorted, double sizeReclaimed,
                                    const QString& phraseTitle, const QString& phraseSubtitle) const;
    // A phrase of the pool drawn at random: {title, subtitle}.
    Q_INVOKABLE QVariantMap drawPhrase() const;
};

} // namespace kv
