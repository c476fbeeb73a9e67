#pragma once

#include "Linking/LinkUtils.h"
#include "Platform/Result.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace kv::StorageMapping {

inline constexpr qint64 minimumFolderSize = 100'000'000;   // a folder must be larger to be offered
inline constexpr qint64 spareSpace = 500'000'000;          // kept free on the target beyond the total

// A folder the scan looks at.
struct Folder {
    QString name;
    QString path;
    QString icon;
};

// A folder offered for moving.
struct Candidate {
    QString name;
    QString path;
    QString icon;
    qint64 size = 0;
    bool isSelected = true;
};

// The user's downloads, videos, music and pictures folders, each named as
// it is on disk ("Videos", or "Vidéos" in French).
QList<Folder> homeFolders();

// The folders that exist, are not links already and measure more than
// minimumFolderSize, in the given order and all selected.
QList<Candidate> scan(const QList<Folder>& folders, const std::function<qint64(const QString&)>& measure);

qint64 totalSelected(const QList<Candidate>& candidates);

// The target must keep spareSpace free beyond what is moved; without a
// known target drive the rule passes.
bool spaceRuleFails(const std::optional<DriveHealth>& target, qint64 totalToMove);

// Why folders cannot be moved to `target`, or nothing when they can: no
// target, or a target that is, lies inside or contains one of the folders
// (compared after resolving links, by whole path components).
std::optional<QString> refusal(const QString& target, const QList<Candidate>& selected);

// The drive a run to `target` writes to, handed to the link service so that
// a drive pulled during the run stops it before anything lands on the
// startup disk: the mount point of the file system that holds the target
// (links resolved), or empty for a folder of the startup disk. Fails when
// the target lies where drives are mounted (/media, /run/media, /mnt) and
// no drive is mounted there.
Result<QString, QString> targetVolume(const QString& target);

// The simulated drive and folders of the sandbox mode.
DriveHealth sandboxDrive();
QList<Candidate> sandboxCandidates();

} // namespace kv::StorageMapping
