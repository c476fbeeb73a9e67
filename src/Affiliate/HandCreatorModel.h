#pragma once

#include "Platform/Background.h"

#include <QImage>
#include <QObject>
#include <QPointF>
#include <QString>

namespace kv {

class HandPackService;

// The hand creator's state: the photo, its cut-out, the placement over the
// joystick model, the test mode with its simulated stick, and saving.
class HandCreatorModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString editingHandId READ editingHandId NOTIFY openedChanged)
    Q_PROPERTY(QString title READ title NOTIFY openedChanged)
    Q_PROPERTY(QString handName MEMBER m_handName NOTIFY stateChanged)
    Q_PROPERTY(double scale MEMBER m_scale NOTIFY stateChanged)
    Q_PROPERTY(double rotation MEMBER m_rotation NOTIFY stateChanged)
    Q_PROPERTY(bool mirror MEMBER m_mirror NOTIFY stateChanged)
    Q_PROPERTY(double offsetX MEMBER m_offsetX NOTIFY stateChanged)
    Q_PROPERTY(double offsetY MEMBER m_offsetY NOTIFY stateChanged)
    Q_PROPERTY(bool testMovement READ testMovement WRITE setTestMovement NOTIFY stateChanged)
    Q_PROPERTY(QPointF rawSimulationDrag READ rawSimulationDrag WRITE setRawSimulationDrag NOTIFY stateChanged)
    Q_PROPERTY(QPointF clampedStickOffset READ clampedStickOffset NOTIFY stateChanged)
    Q_PROPERTY(QPointF tempAdjustmentDrag READ tempAdjustmentDrag NOTIFY stateChanged)
    Q_PROPERTY(bool hasOriginal READ hasOriginal NOTIFY imagesChanged)
    Q_PROPERTY(bool hasWorkingImage READ hasWorkingImage NOTIFY imagesChanged)
    Q_PROPERTY(QImage workingImage READ workingImage NOTIFY imagesChanged)
    Q_PROPERTY(bool isProcessing READ isProcessing NOTIFY processingChanged)
    Q_PROPERTY(double progress READ progress NOTIFY processingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY stateChanged)
public:
    // The services the creator uses, none of them owned.
    struct Services {
        HandPackService* hands = nullptr;
        // The process-wide instances, as the affiliate tab's sheet uses them.
        static Services shared();
    };
    explicit HandCreatorModel(QObject* parent = nullptr);
    HandCreatorModel(const Services& services, QObject* parent);
    ~HandCreatorModel() override;

    // Opens the creator for a new hand (empty id) or one of the user's own.
    Q_INVOKABLE void open(const QString& editingHandId);
    QString editingHandId() const { return m_editingHandId; }
    QString title() const { return m_editingHandId.isEmpty() ? QStringLiteral("Hand Creator") : QStringLiteral("Edit Hand"); }

    bool testMovement() const { return m_testMovement; }
    void setTestMovement(bool on);
    QPointF rawSimulationDrag() const { return m_rawDrag; }
    void setRawSimulationDrag(const QPointF& p);
    QPointF clampedStickOffset() const;
    QPointF tempAdjustmentDrag() const { return m_tempDrag; }
    bool hasOriginal() const { return !m_original.isNull(); }
    bool hasWorkingImage() const { return !workingImage().isNull(); }
    QImage workingImage() const { return m_processed.isNull() ? m_original : m_processed; }
    bool isProcessing() const { return m_isProcessing; }
    double progress() const { return m_progress; }
    QString errorMessage() const { return m_errorMessage; }

    // A chosen or dropped file (path or file URL); false, with nothing
    // changed, when it is not a readable picture.
    Q_INVOKABLE bool loadPhoto(const QString& file);
    void setPhoto(const QImage& image);
    Q_INVOKABLE void processBackground();
    Q_INVOKABLE void dragChanged(double dx, double dy);
    Q_INVOKABLE void dragEnded(double dx, double dy);
    // Test mode's arrow keys (Qt key codes); true when the key was used.
    Q_INVOKABLE bool arrowKey(int key);
    // Saves the hand and gives its id; empty when there is nothing to save.
    Q_INVOKABLE QString saveHand();

    // The finished picture of `image`: the 120 x 180-point frame at the
    // centre of the canvas, at two pixels per point.
    QImage applyTransforms(const QImage& image) const;

signals:
    void openedChanged();
    void stateChanged();
    void imagesChanged();
    void processingChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void resetState();

    Services m_services;
    QString m_editingHandId;
    QImage m_original;
    QImage m_processed;
    QString m_handName = QStringLiteral("My New Hand");
    double m_scale = 0.6;
    double m_rotation = 0;
    bool m_mirror = false;
    double m_offsetX = 0;
    double m_offsetY = 0;
    bool m_testMovement = false;
    QPointF m_rawDrag;
    QPointF m_tempDrag;
    bool m_isProcessing = false;
    double m_progress = 0;
    QString m_errorMessage;
    bool m_keyFilterInstalled = false;
    // Which photo a running removal belongs to: a result for an earlier
    // photo is dropped.
    Latest m_photo;   // a new photo stops the cut-out of the one before
};

} // namespace kv
