#pragma once

#include "Files/ListedItem.h"
#include "Linking/LinkUtils.h"
#include "Linking/LinkedFile.h"
#include "Platform/Background.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVariantList>
#include <functional>

namespace kv {

class LinkService;

// State and flows of the move-and-link sheet: the drives offered, the
// destination, the two warnings and the batch move with its restore of
// links nested in the first item.
class MoveAndLinkSheetModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList files READ files WRITE setFiles NOTIFY filesChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY filesChanged)
    // -1 while the items are being measured.
    Q_PROPERTY(qint64 totalSize READ totalSize NOTIFY totalSizeChanged)
    Q_PROPERTY(QVariantList drives READ drives NOTIFY drivesChanged)
    Q_PROPERTY(bool isLoadingDrives READ isLoadingDrives NOTIFY drivesChanged)
    // The drives were asked and did not answer within the limit.
    Q_PROPERTY(bool drivesNotResponding READ drivesNotResponding NOTIFY drivesChanged)
    Q_PROPERTY(QString selectedDrive READ selectedDrive NOTIFY destinationChanged)
    Q_PROPERTY(QVariantMap selectedDriveHealth READ selectedDriveHealth NOTIFY destinationChanged)
    Q_PROPERTY(QString suggestedPath READ suggestedPath NOTIFY destinationChanged)
    Q_PROPERTY(QString customPath READ customPath WRITE setCustomPath NOTIFY destinationChanged)
    // The path as the field shows it: a line break in a name as "⏎". An edit
    // gives each mark back the break it stood for.
    // The folder chooser's message: it names a single folder as a folder.
    Q_PROPERTY(QString chooserMessage READ chooserMessage NOTIFY filesChanged)
    Q_PROPERTY(QString customPathText READ customPathText WRITE setCustomPathText NOTIFY destinationChanged)
    // Said before moving when the chosen drive is the one the items are on.
    Q_PROPERTY(QString sameDriveWarning READ sameDriveWarning NOTIFY destinationChanged)
    Q_PROPERTY(bool isMoving READ isMoving NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(bool showSuccess READ showSuccess NOTIFY stateChanged)
    Q_PROPERTY(int processedCount READ processedCount NOTIFY stateChanged)
    Q_PROPERTY(bool showDeveloperCacheWarning READ showDeveloperCacheWarning WRITE setShowDeveloperCacheWarning
                   NOTIFY stateChanged)
    Q_PROPERTY(bool showNestedLinkWarning READ showNestedLinkWarning WRITE setShowNestedLinkWarning NOTIFY
                   stateChanged)
    // A batch or restore runs, or its call to the presenting screen is still
    // to come: a sheet made for one opening stays until this is over.
    Q_PROPERTY(bool hasPendingWork READ hasPendingWork NOTIFY stateChanged)
public:
    static inline const QStringList developerCachePaths = {
        QStringLiteral("Library/Developer/CoreSimulator"),
        QStringLiteral("Library/Developer/Xcode/DerivedData"),
        QStringLiteral("Library/Caches/com.apple.dt.Xcode"),
        QStringLiteral("DerivedData"),
    };

    explicit MoveAndLinkSheetModel(QObject* parent = nullptr);
    void setLinkService(LinkService* service);
    // The candidate drives; by default the mount points of the external drives.
    std::function<QStringList()> volumeLister;
    // Delays before telling the presenting screen (tests shorten them).
    int successDelayMs = 1500;
    int partialDelayMs = 2000;

    QStringList files() const { return m_files; }
    void setFiles(const QStringList& files);
    QString subtitle() const;
    qint64 totalSize() const { return m_totalSize; }

    QVariantList drives() const;
    const QList<DriveHealth>& availableDrives() const { return m_drives; }
    bool isLoadingDrives() const { return m_loadingDrives; }
    bool drivesNotResponding() const { return m_driveQuestion.isLate(); }
    // How long the drives may take to answer before the sheet says so.
    static constexpr int driveAnswerLimitMs = 2000;
    QString selectedDrive() const { return m_selectedDrive; }
    QVariantMap selectedDriveHealth() const;
    QString suggestedPath() const { return m_suggestedPath; }
    QString customPath() const { return m_customPath; }
    QString chooserMessage() const;
    QString customPathText() const;
    void setCustomPathText(const QString& text);
    QString sameDriveWarning() const;
    void setCustomPath(const QString& path);

    bool isMoving() const { return m_isMoving; }
    QString error() const { return m_error; }
    bool showSuccess() const { return m_showSuccess; }
    int processedCount() const { return m_processedCount; }
    bool showDeveloperCacheWarning() const { return m_showDeveloperCacheWarning; }
    void setShowDeveloperCacheWarning(bool on);
    bool showNestedLinkWarning() const { return m_showNestedLinkWarning; }
    void setShowNestedLinkWarning(bool on);
    bool hasPendingWork() const { return m_isMoving || m_completionPending; }

    // Called each time the sheet is shown: the sheet starts afresh (no
    // message, no success line) unless a batch of an earlier opening is still
    // under way, then probes the drives (off the main thread) and measures
    // the items.
    Q_INVOKABLE void load();
    Q_INVOKABLE void loadDrives();
    Q_INVOKABLE void selectDrive(const QString& path);
    Q_INVOKABLE void updateSuggestedPath();
    Q_INVOKABLE void resetPath();
    // A folder the user picked in the folder panel.
    Q_INVOKABLE void chooseCustomFolder(const QString& path);
    bool containsDeveloperCache() const;

    // The main button: the nested-link and developer-cache questions, then the move.
    Q_INVOKABLE void start();
    Q_INVOKABLE void performMoveAndLink();
    Q_INVOKABLE void restoreLinkedFilesAndProceed();
    // "Move Anyway" of the nested-link question.
    Q_INVOKABLE void moveAnyway();
    Q_INVOKABLE bool canStart() const { return !m_isMoving && !m_customPath.isEmpty(); }

signals:
    void filesChanged();
    void totalSizeChanged();
    void drivesChanged();
    void destinationChanged();
    void stateChanged();
    // The items were moved (all, or some of them).
    void completed();
    // The sheet closes itself after a fully successful batch.
    void dismissRequested();

private:
    // Tells why a folder picked by the user cannot take the items.
    void sayReadOnly(const QString& folder);
    // The folder picked cannot take the items: nothing stays chosen.
    void refuseFolder(const QString& folder);
    void clearReadOnlyNotice();
    LinkService& service() const;
    void setDrives(QList<DriveHealth> drives);
    void moveNext(int index, int successes, QStringList failures);
    void finishBatch(int successes, const QStringList& failures);
    void reportBatch(int successes, const QStringList& failures, const QString& registryFailure);
    void restoreNext(QList<LinkedFile> queue, int total, int restored, QStringList failed);
    void measureTotal();
    void completeLater(int delayMs, bool dismiss);

    QPointer<LinkService> m_service;
    QStringList m_files;
    QStringList m_batchFiles;
    QList<ListedItem> m_listed;       // what each of m_files was when listed
    QList<ListedItem> m_batchListed;
    QString m_batchPath;
    QString m_batchVolume;
    qint64 m_totalSize = -1;
    Latest m_measures;
    struct DriveListing {
        QList<DriveHealth> found;
        QSet<QString> sameDrive;   // those the items already lie on
    };
    // The listing and its probes run on a thread nothing waits for, one at a
    // time: a drive that stops answering holds that thread alone, never a
    // pool's nor the exit.
    DetachedQuestion<DriveListing> m_driveQuestion;
    void showDrives(const DriveListing& listing);
    QList<DriveHealth> m_drives;
    QSet<QString> m_sameDrivePaths;   // offered paths on the items' own file system
    bool m_loadingDrives = false;
    QString m_selectedDrive;
    QString m_suggestedPath;
    QString m_customPath;
    bool m_isMoving = false;
    QString m_error;
    bool m_showSuccess = false;
    int m_processedCount = 0;
    bool m_showDeveloperCacheWarning = false;
    bool m_showNestedLinkWarning = false;
    bool m_completionPending = false;
};

} // namespace kv
