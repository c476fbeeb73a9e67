/*
 * Registers the four overview view models under one QML module at version 1.0, which has to happen
 * before any QML that creates them is loaded.
 */
#include "Platform/QmlSingleton.h"

#include "Overview/DashboardViewModel.h"
#include "Overview/DiskBreakdownViewModel.h"
#include "Overview/DiskExplorerViewModel.h"
#include "Overview/GhostReport.h"

#include <QQmlEngine>

namespace kv {

void registerOverviewQmlTypes()
{
    qmlRegisterType<DashboardViewModel>("Kestrelvault.Core", 1, 0, "DashboardViewModel");
    qmlRegisterType<GhostReportViewModel>("Kestrelvault.Core", 1, 0, "GhostReportViewModel");
    qmlRegisterType<DiskExplorerViewModel>("Kestrelvault.Core", 1, 0, "DiskExplorerViewModel");
    qmlRegisterType<DiskBreakdownViewModel>("Kestrelvault.Core", 1, 0, "DiskBreakdownViewModel");
}

} // namespace kv
