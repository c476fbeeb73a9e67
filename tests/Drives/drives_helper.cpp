// A second process for the interruption tests: it runs one migration with
// the HOME and XDG folders it inherits and prints each status text on its
// own line as it is published, so that the test can kill it (SIGKILL, no
// clean-up of any kind) part-way and look at what was left.
//
//   drives_helper migrate <source> <destination>
//
// Exit status: 0 done, 1 the migration failed, 2 bad arguments.

#include "Drives/MigrationService.h"
#include "Linking/LinkService.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 4 || a[1] != QLatin1String("migrate"))
        return 2;
    kv::LinkService links;
    kv::MigrationService migration(links);
    QObject::connect(&migration, &kv::MigrationService::statusMessageChanged, [&] {
        std::printf("%s\n", qPrintable(migration.statusMessage()));
        std::fflush(stdout);
    });
    int code = 1;
    migration.migrate(a[2], a[3], [&](const kv::Result<void, kv::MigrationService::MigrationError>& r) {
        code = r.ok() ? 0 : 1;
        app.quit();
    });
    app.exec();
    return code;
}
