/*
 * Presents the scanner's applications as a list model, narrowed by search text and filter and then
 * sorted. The rows are a copy of the scanner's records, remade as a whole by rebuild() whenever
 * the scanner reports a change or a setting changes. The setters store the new value and emit its
 * signal before they rebuild. Scans are started by appear(), refresh() and a demo switch; their
 * results arrive through appsChanged.
 */
#include "Apps/AppManagerViewModel.h"

#include "Apps/AppScannerService.h"
#include "Format/ByteFormat.h"
#include "Format/DateText.h"
#include "Platform/NotificationCenter.h"

#include <QUrl>
#include <algorithm>

namespace kv {

AppManagerViewModel::AppManagerViewModel(QObject* parent) : QAbstractListModel(parent)
{
    // A demo switch empties the scanner's list; a screen that is shown fills
    // it again from the side the switch now shows, rather than claiming that
    // no application is installed until Refresh (as after a screenshot run).
    NotificationCenter::defaultCenter().addObserver(Notifications::demoModeChanged, this, [this](const QVariant&) {
        // Before appear() has run, a switch starts no scan; appear() does that itself if the list
        // is empty.
        if (m_shown && m_scanner)
            m_scanner->scanApps();
    });
}

int AppManagerViewModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant AppManagerViewModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Apps::AppInfo& a = m_rows.at(index.row());
    switch (role) {
    case IdRole: return a.id.toString(QUuid::WithoutBraces);
    case NameRole: return a.name;
    case IconRole: return iconSource(a.iconName);
    case SizeTextRole: return ByteFormat::file(a.size);
    // Strictly above, as in the large filter: exactly 1,000,000,000 bytes is not large in either
    // place.
    case IsLargeRole: return a.size > 1'000'000'000;
    case CategoryRole: return Apps::displayCategory(a);
    case VersionRole: return a.version ? QStringLiteral("v") + *a.version : QString();
    // The age is measured when the view asks for it, so it is not fixed at the time of the scan.
    case LastUsedRole: return lastUsedText(a, QDateTime::currentDateTime());
    case CanUninstallRole: return !a.isProtected;
    case UninstallHelpRole:
        return a.isProtected ? QStringLiteral("System apps cannot be removed") : QStringLiteral("Uninstall");
    }
    return {};
}

QHash<int, QByteArray> AppManagerViewModel::roleNames() const
{
    return {{IdRole, "appId"},           {NameRole, "name"},          {IconRole, "iconSource"},
            {SizeTextRole, "sizeText"},  {IsLargeRole, "isLarge"},    {CategoryRole, "category"},
            {VersionRole, "versionText"}, {LastUsedRole, "lastUsedText"}, {CanUninstallRole, "canUninstall"},
            {UninstallHelpRole, "uninstallHelp"}};
}

void AppManagerViewModel::setScanner(AppScannerService* scanner)
{
    if (m_scanner == scanner)
        return;
    // Without this, the former scanner would go on triggering rebuilds.
    if (m_appsConnection)
        disconnect(m_appsConnection);
    m_scanner = scanner;
    if (scanner)
        m_appsConnection = connect(scanner, &AppScannerService::appsChanged, this, [this] { rebuild(); });
    emit scannerChanged();
    // Replaces the former scanner's rows at once; with a null scanner the list becomes empty.
    rebuild();
}

QStringList AppManagerViewModel::filterLabels()
{
    return {QStringLiteral("All Apps"), QStringLiteral("Unused (> 6mo)"), QStringLiteral("Large (> 1GB)")};
}

QStringList AppManagerViewModel::sortLabels()
{
    return {QStringLiteral("Size"), QStringLiteral("Name"), QStringLiteral("Last Used")};
}

void AppManagerViewModel::setFilterMode(int mode)
{
    // The range test comes before the cast, since the mode arrives as a plain int. The accepted
    // values 0 to 2 match the positions in filterLabels().
    if (mode < 0 || mode > 2 || mode == filterMode())
        return;
    m_filter = static_cast<Filter>(mode);
    emit filterModeChanged();
    // A new filter or sort order sends the view back to the top; a change of direction or search
    // text leaves that request out.
    rebuild(true);
}

void AppManagerViewModel::setSortOrder(int order)
{
    if (order < 0 || order > 2 || order == sortOrder())
        return;
    m_sort = static_cast<Sort>(order);
    emit sortOrderChanged();
    rebuild(true);
}

void AppManagerViewModel::setSortAscending(bool on)
{
    if (m_ascending == on)
        return;
    m_ascending = on;
    emit sortAscendingChanged();
    rebuild();
}

void AppManagerViewModel::setSearchText(const QString& text)
{
    if (m_search == text)
        return;
    m_search = text;
    emit searchTextChanged();
    rebuild();
}

void AppManagerViewModel::appear()
{
    // Set even when there is no scanner yet, so that a later demo switch can scan once one is
    // attached.
    m_shown = true;
    // A list that already has records is kept, so coming back to the screen does not scan again.
    if (m_scanner && m_scanner->apps().isEmpty())
        m_scanner->scanApps();
}

void AppManagerViewModel::refresh()
{
    if (m_scanner && !m_scanner->isScanning())
        m_scanner->scanApps();
}

QString AppManagerViewModel::pathAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).path : QString();
}

int AppManagerViewModel::rowOfPath(const QString& path) const
{
    // A record without a path must not be taken as the match for an empty one.
    if (path.isEmpty())
        return -1;
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).path == path)
            return i;
    return -1;
}

void AppManagerViewModel::rebuild(bool scrollToTop)
{
    // Taken before the reset, so that shownChanged is emitted just when the count differs, not on
    // each rebuild.
    const int before = shownCount();
    // The rows may be replaced only between these two calls: views drop their indexes at the start
    // and read the model afresh at the end.
    beginResetModel();
    m_rows = m_scanner ? filtered(m_scanner->apps(), m_search, m_filter, m_sort, m_ascending,
                                  QDateTime::currentDateTime())
                       : QList<Apps::AppInfo>{};
    endResetModel();
    if (before != shownCount())
        emit shownChanged();
    // Comes after the reset, when the view already has the new rows to scroll.
    if (scrollToTop && !m_rows.isEmpty())
        emit scrollToTopRequested();
}

QList<Apps::AppInfo> AppManagerViewModel::filtered(const QList<Apps::AppInfo>& apps, const QString& search,
                                                   Filter filter, Sort sort, bool ascending, const QDateTime& now)
{
    const QDateTime cutoff = now.addMonths(-6);
    QList<Apps::AppInfo> out;
    for (const Apps::AppInfo& a : apps) {
        if (!search.isEmpty() && !a.name.contains(search, Qt::CaseInsensitive))
            continue;
        // An application with no known date counts as unused. One last used exactly at the cutoff
        // does not: with a cutoff of 15 January 12:00, 11:59 is kept and 12:00 is dropped.
        if (filter == Filter::unused && a.lastUsedDate && *a.lastUsedDate >= cutoff)
            continue;
        if (filter == Filter::large && a.size <= 1'000'000'000)
            continue;
        out << a;
    }
    auto less = [sort](const Apps::AppInfo& a, const Apps::AppInfo& b) {
        switch (sort) {
        case Sort::size: return a.size < b.size;
        case Sort::name: return QString::localeAwareCompare(a.name, b.name) < 0;
        case Sort::lastUsed: {
            // A missing date is the distant past.
            const qint64 ta = a.lastUsedDate ? a.lastUsedDate->toMSecsSinceEpoch() : LLONG_MIN;
            const qint64 tb = b.lastUsedDate ? b.lastUsedDate->toMSecsSinceEpoch() : LLONG_MIN;
            return ta < tb;
        }
        }
        return false;
    };
    // Descending swaps the arguments instead of negating the result. Negation would call equal
    // items less than each other, which std::stable_sort does not allow. Ties keep the scanner's
    // order in both directions.
    if (ascending)
        std::stable_sort(out.begin(), out.end(), less);
    else
        std::stable_sort(out.begin(), out.end(),
                         [&less](const Apps::AppInfo& a, const Apps::AppInfo& b) { return less(b, a); });
    return out;
}

QString AppManagerViewModel::lastUsedText(const Apps::AppInfo& app, const QDateTime& now)
{
    if (!app.lastUsedDate)
        return QStringLiteral("Last used: Unknown");
    return QStringLiteral("Last used: ") + DateText::relative(*app.lastUsedDate, now);
}

QString AppManagerViewModel::iconSource(const QString& iconName)
{
    // The name may be an absolute path, and a raw "#" or "?" in it would end the path part of the
    // URL. Encoding turns "/a b.png" into "%2Fa%20b.png".
    return QStringLiteral("image://fileicon/icon:") + QString::fromUtf8(QUrl::toPercentEncoding(iconName));
}

} // namespace kv
