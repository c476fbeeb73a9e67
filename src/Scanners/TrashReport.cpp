/*
 * Words the warning that follows a batch of moves to the Trash, and works out how many bytes a
 * file's removal frees. The first function reads only the outcome it is given; the second asks the
 * disk at the moment of the call, so it has to be called while the file is still in place.
 */
#include "Scanners/TrashReport.h"

#include "Format/NameText.h"
#include "Platform/Paths.h"
#include "Platform/Workspace.h"


#include <sys/stat.h>

#include <algorithm>

namespace kv {

std::optional<TrashAlert> trashAlert(const TrashOutcome& outcome)
{
    const auto& failures = outcome.failures;
    if (failures.isEmpty())
        return std::nullopt;
    // A name too long or a drive without a Trash is no matter of rights.
    const bool rights = std::any_of(failures.cbegin(), failures.cend(), [](const TrashFailure& f) { return f.permission; });
    // With nothing trashed only the first failure's reason is shown, standing for the rest.
    if (outcome.trashed == 0) {
        return TrashAlert{QStringLiteral("Cannot Delete Files"),
                          QStringLiteral("None of the %1 files could be deleted.\n\nReason: %2")
                                  .arg(failures.size())
                                  .arg(failures.first().reason) +
                              (rights ? QStringLiteral("\n\nTip: These may require admin rights.") : QString())};
    }
    QStringList lines;
    for (qsizetype i = 0; i < failures.size() && i < 5; ++i)
        lines << QStringLiteral("• ") + NameText::oneLine(failures[i].name) + QStringLiteral(": ") + failures[i].reason;
    QString message = QStringLiteral("Deleted %1 files, but %2 failed:\n\n").arg(outcome.trashed).arg(failures.size()) +
                      lines.join(QLatin1Char('\n'));
    // Seven failures give five lines and "...and 2 more".
    if (failures.size() > 5)
        message += QStringLiteral("\n...and %1 more").arg(failures.size() - 5);
    if (rights)
        message += QStringLiteral("\n\nTip: Some files require admin rights. Try deleting via %1 or Terminal.")
                       .arg(Workspace::fileManagerName());
    return TrashAlert{QStringLiteral("Some Files Couldn't Be Deleted"), message};
}

qint64 bytesFreedByRemoving(const QString& path, qint64 size)
{
    struct stat st;
    // lstat does not follow a symbolic link, so a link never takes on its target's link count. A
    // link, or a path that can't be looked at, counts with the size given.
    if (::lstat(Paths::toNative(path).constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 1)
        return 0;
    return size;
}

} // namespace kv
