#pragma once

#include "Platform/Background.h"
#include "Settings/StorageMapping.h"

#include <QObject>
#include <QVariantList>
#include <functional>

namespace kv {

class LinkService;

// The storage mapping step: measures the large home folders, shows the
// target drive, and moves the chosen folders to the link target one after
// another through the link service, which leaves a link at each old place.
class StorageMappingViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList candidates READ candidatesList NOTIFY candidatesChanged)
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY stateChanged)
    Q_PROPERTY(bool isMapping READ isMapping NOTIFY stateChanged)
    Q_PROPERTY(double mappingProgress READ mappingProgress NOTIFY stateChanged)
    Q_PROPERTY(QString mappingMessage READ mappingMessage NOTIFY stateChanged)
    Q_PROPERTY(bool hasTargetHealth READ hasTargetHealth NOTIFY stateChanged)
    Q_PROPERTY(QString targetName READ targetName NOTIFY stateChanged)
    Q_PROPERTY(QString targetFreeText READ targetFreeText NOTIFY stateChanged)
    Q_PROPERTY(QString totalReclaimText READ totalReclaimText NOTIFY candidatesChanged)
    Q_PROPERTY(bool spaceRuleFails READ spaceRuleFails NOTIFY candidatesChanged)
    Q_PROPERTY(bool canStart READ canStart NOTIFY candidatesChanged)
public:
    explicit StorageMappingViewModel(QObject* parent = nullptr);

    const QList<StorageMapping::Candidate>& candidates() const { return m_candidates; }
    QVariantList candidatesList() const;
    bool isScanning() const { return m_scanning; }
    bool isMapping() const { return m_mapping; }
    double mappingProgress() const { return m_progress; }
    QString mappingMessage() const { return m_message; }
    bool hasTargetHealth() const { return m_target.has_value(); }
    QString targetName() const { return m_target ? m_target->name : QString(); }
    QString targetFreeText() const;
    qint64 totalReclaimSize() const { return StorageMapping::totalSelected(m_candidates); }
    QString totalReclaimText() const;
    bool spaceRuleFails() const { return StorageMapping::spaceRuleFails(m_target, totalReclaimSize()); }
    bool canStart() const;

    Q_INVOKABLE void scanForCandidates();
    Q_INVOKABLE void setSelected(int index, bool selected);
    Q_INVOKABLE void startMapping();

    // Test seams: the link service that moves, the folders looked at, and
    // the sandbox's pauses.
    void setLinkService(LinkService* service) { m_linkService = service; }
    void setFolders(QList<StorageMapping::Folder> folders) { m_folders = std::move(folders); }
    void setSandboxDelays(int scanMs, int moveMs) { m_sandboxScanMs = scanMs; m_sandboxMoveMs = moveMs; }

signals:
    void candidatesChanged();
    void stateChanged();
    // A run or a refusal that the user must hear of ("Mapping Error").
    void errorRaised(const QString& message);
    // Every chosen folder has been moved: the wizard goes on.
    void mappingFinished();

private:
    // The "isMappingSandboxMode" setting (the view's switch writes it through Settings).
    bool isSandboxMode() const;
    void performMapping(const QList<StorageMapping::Candidate>& selected);
    void mapNext(int index, const Latest::Ticket& run);
    void failRun(const QString& message);
    LinkService& linkService() const;

    QList<StorageMapping::Candidate> m_candidates;
    std::optional<DriveHealth> m_target;
    bool m_scanning = true;
    bool m_mapping = false;
    double m_progress = 0;
    QString m_message;
    QList<StorageMapping::Candidate> m_run;
    QString m_runTarget;
    QString m_runVolume;   // the target's drive, checked by every move of the run
    Latest m_scans;
    Latest m_runs;   // a new run drops the moves still queued for the one before
    LinkService* m_linkService = nullptr;
    std::optional<QList<StorageMapping::Folder>> m_folders;
    int m_sandboxScanMs = 1000;
    int m_sandboxMoveMs = 2000;
};

} // namespace kv
