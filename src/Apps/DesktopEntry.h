#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Desktop entries (".desktop" files) in the freedesktop Desktop Entry
// format: the "[Desktop Entry]" group, escapes, string lists, localised keys
// and the quoting of the Exec key.
namespace kv {

struct DesktopEntry {
    QString fileId;        // "org.gnome.Calculator.desktop" (sub-folders joined with "-")
    QString path;          // the file it was read from
    QString type;
    QString name;          // localised
    QString icon;          // icon-theme name or absolute path
    QString exec;
    QString tryExec;
    QStringList categories;
    QString flatpakId;     // X-Flatpak: the application it launches inside Flatpak
    bool noDisplay = false;
    bool hidden = false;

    // The id without ".desktop".
    QString baseId() const;
    // Listed among the installed applications: an application entry that is
    // neither hidden nor kept out of menus.
    bool isVisibleApplication() const;
};

namespace DesktopEntries {

// Parses one file. Nothing when it has no "[Desktop Entry]" group. `locale`
// is a POSIX locale name ("de_DE.UTF-8@euro") or a colon-separated list of
// them in order of preference ("fr_CA:fr:de"); localised keys are chosen as
// the freedesktop format orders them for each in turn, the plain key last.
std::optional<DesktopEntry> parse(const QByteArray& content, const QString& locale);

// The locales that localised keys follow, as GLib picks them: LANGUAGE (a
// list), else LC_ALL, LC_MESSAGES, then LANG.
QString currentLocale();

// The Exec value split into arguments, quotes and escapes undone and field
// codes (%f, %U …) dropped; "%%" becomes "%".
QStringList splitExec(const QString& exec);

// The program an Exec line starts, past an "env" prefix with its variable
// assignments; empty when there is none.
QString execProgram(const QString& exec);

// The first main category of the entry as a menu names it ("Graphics",
// "Internet", "Games" …); empty when it names none.
QString mainCategoryLabel(const QStringList& categories);

// Every entry below "<dir>/applications" of each data folder. An id found in
// an earlier folder hides the same id in later ones, as it does in menus,
// hidden entries included (a hidden entry removes the application).
QList<DesktopEntry> loadAll(const QStringList& dataDirs, const QString& locale);

} // namespace DesktopEntries

} // namespace kv
