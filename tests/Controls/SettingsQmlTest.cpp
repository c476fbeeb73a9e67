// The settings as QML sees them: the one Settings singleton reads each key
// typed as C++ does, and a write on either side reaches the other at once.
#include "App/QmlRegistration.h"
#include "Platform/Settings.h"
#include "Platform/SettingsKeys.h"
#include "support/TempHome.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The object outlives the component that built it but must not outlive the engine, so callers
// declare the engine first. A failed build is reported here without stopping, since ASSERT needs a
// void function; callers therefore check the pointer themselves.
std::unique_ptr<QObject> create(QQmlEngine& engine, const QByteArray& body)
{
    QQmlComponent c(&engine);
    c.setData("import QtQuick\nimport Kestrelvault.Core\nQtObject {\n" + body + "\n}\n", QUrl("qrc:/test/Settings.qml"));
    std::unique_ptr<QObject> object(c.create());
    EXPECT_TRUE(object) << c.errorString().toStdString();
    return object;
}

TEST(SettingsQml, ReadsEveryKeyTypedAsCppDoes)
{
    kvtest::TempHome home;
    kv::registerQmlTypes();
    QQmlEngine engine;
    auto reader = create(engine, "function read(key) { return Settings[key] }");
    ASSERT_TRUE(reader);
    const QObject& settings = kv::Settings::shared();
    for (const kv::SettingsKeys::Entry& e : kv::SettingsKeys::all()) {
        QVariant qml;
        // A QML function without type annotations takes and returns QVariant, so the argument and
        // the result are both passed as QVariant.
        QMetaObject::invokeMethod(reader.get(), "read", Q_RETURN_ARG(QVariant, qml), Q_ARG(QVariant, e.key));
        const QVariant cpp = settings.property(e.key.toUtf8().constData());
        // property() gives an invalid QVariant for a name it does not know; stopping here keeps a
        // missing key from passing as two equal invalid values.
        ASSERT_TRUE(cpp.isValid()) << e.key.toStdString();
        EXPECT_EQ(qml, cpp) << e.key.toStdString();
        EXPECT_EQ(cpp, e.defaultValue) << e.key.toStdString();
    }
}

TEST(SettingsQml, WritesOnEitherSideReachTheOther)
{
    kvtest::TempHome home;
    kv::registerQmlTypes();
    QQmlEngine engine;
    auto view = create(engine, "property bool thumbnails: Settings.showFileThumbnails\n"
                               "property string up: Settings.flickdeckActionUp\n"
                               "function setThreshold(v) { Settings.cpuThreshold = v }");
    ASSERT_TRUE(view);
    kv::Settings& settings = kv::Settings::shared();

    EXPECT_TRUE(view->property("thumbnails").toBool());
    // The binding is read straight after the setter, with no event loop in between, so the change
    // has to arrive through a direct notification.
    settings.setShowFileThumbnails(false);
    EXPECT_FALSE(view->property("thumbnails").toBool());

    EXPECT_EQ(view->property("up").toString(), "Tetherfold");
    settings.setFlickdeckActionUp(QStringLiteral("Skip"));
    EXPECT_EQ(view->property("up").toString(), "Skip");

    // 55.5 has an exact binary form, so the value can be compared without a tolerance.
    QMetaObject::invokeMethod(view.get(), "setThreshold", Q_ARG(QVariant, 55.5));
    EXPECT_EQ(settings.cpuThreshold(), 55.5);
}

} // namespace
