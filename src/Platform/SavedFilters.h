#pragma once

#include <QString>
#include <QStringList>

// Name filters a screen keeps under its own user-defaults key: the JSON text
// of an array of strings, in the order they were saved. Anything that is not
// such an array reads as an empty list.
namespace kv::SavedFilters {

QStringList decode(const QString& raw);
QString encode(const QStringList& filters);

// The list stored under `key` (default "[]").
QStringList read(const QString& key);
// Appends `text` unless an entry equals it exactly (case and spaces count).
void add(const QString& key, const QString& text);
// Removes every entry equal to `text`, then stores the list (also when
// nothing was removed, so an unreadable value becomes "[]").
void remove(const QString& key, const QString& text);

} // namespace kv::SavedFilters
