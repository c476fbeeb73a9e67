/*
 * Registers the finder's C++ classes with QML under one module name and version. Types that a
 * screen creates for itself are registered as creatable, the view model's parts as uncreatable,
 * and the stateless-looking helpers as singletons. The call must come before a QML document that
 * imports the module is loaded.
 */
#include "Platform/QmlSingleton.h"
#include "ImportantItems/ArchiveListing.h"
#include "ImportantItems/ContentContext.h"
#include "ImportantItems/FolderSummary.h"
#include "ImportantItems/ImportantItemsViewModel.h"
#include "ImportantItems/MatchNavigation.h"
#include "ImportantItems/NavigableTextModel.h"
#include "ImportantItems/PdfPreviewModel.h"
#include "ImportantItems/PreviewActions.h"
#include "ImportantItems/PreviewRules.h"
#include "ImportantItems/TextPreview.h"

#include <QQmlEngine>

namespace kv {

void registerImportantItemsQmlTypes()
{
    const char* uri = "Kestrelvault.Core";
    qmlRegisterType<ImportantItemsViewModel>(uri, 1, 0, "ImportantItemsViewModel");
    // An uncreatable type can still be named in QML, for its enums or as a property type; trying
    // to create one fails with the text given here.
    qmlRegisterUncreatableType<FinderResultsModel>(uri, 1, 0, "FinderResultsModel", QStringLiteral("Given by the view model"));
    qmlRegisterUncreatableType<ImportantItemsVault>(uri, 1, 0, "ImportantItemsVault", QStringLiteral("Given by the view model"));
    qmlRegisterUncreatableType<ImportantItemsKeywords>(uri, 1, 0, "ImportantItemsKeywords",
                                                       QStringLiteral("Given by the view model"));
    qmlRegisterUncreatableType<ImportantItemsDrives>(uri, 1, 0, "ImportantItemsDrives", QStringLiteral("Given by the view model"));
    qmlRegisterUncreatableType<ImportantItemsResults>(uri, 1, 0, "ImportantItemsResults",
                                                      QStringLiteral("Given by the view model"));
    // Creatable types: each element in QML gets an object of its own, so two previews don't share
    // a path or a result.
    qmlRegisterType<TextPreviewLoaderModel>(uri, 1, 0, "TextPreviewLoaderModel");
    qmlRegisterType<ContentContextModel>(uri, 1, 0, "ContentContextModel");
    qmlRegisterType<ZipContentsModel>(uri, 1, 0, "ZipContentsModel");
    qmlRegisterType<FolderSummaryModel>(uri, 1, 0, "FolderSummaryModel");
    qmlRegisterType<PdfPreviewModel>(uri, 1, 0, "PdfPreviewModel");
    qmlRegisterType<NavigableTextModel>(uri, 1, 0, "NavigableTextModel");
    // The engine calls the factory when the singleton is first needed and takes ownership of the
    // object, so nothing here deletes it.
    qmlRegisterSingletonType<PreviewRulesQml>(uri, 1, 0, "PreviewRules",
                                              [](QQmlEngine*, QJSEngine*) -> QObject* { return new PreviewRulesQml; });
    qmlRegisterSingletonType<MatchNavigatorQml>(
        uri, 1, 0, "MatchNavigator", [](QQmlEngine*, QJSEngine*) -> QObject* { return new MatchNavigatorQml; });
    qmlRegisterSingletonType<PreviewActions>(uri, 1, 0, "PreviewActions",
                                             [](QQmlEngine*, QJSEngine*) -> QObject* { return new PreviewActions; });
}

} // namespace kv
