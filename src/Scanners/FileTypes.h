#pragma once

#include <QString>
#include <optional>

// How a file is labelled, drawn and coloured on the two screens, by the
// lower-cased extension of its name (the kinds are FileKinds'). The two
// screens draw and colour some kinds differently (see each function).
// Colours are Theme colour names.

// The Duplicate Finder's family. With no path: "File", "doc", "gray".
namespace kv::DuplicateFileTypes {
QString fileTypeLabel(const std::optional<QString>& path);
QString iconForFileType(const std::optional<QString>& path);
QString colorForFileType(const std::optional<QString>& path);
} // namespace kv::DuplicateFileTypes

// The Big Files family.
namespace kv::BigFileTypes {
// Knows "Database", "Cache DB" and "Audio Cache" before the shared lists.
QString fileTypeLabel(const std::optional<QString>& path);
// The colour of a label (exact text), gray for anything unknown.
QString colorForType(const QString& label);
// A symbol from the name's extension alone: only a few kinds have one.
QString iconForFile(const QString& fileName);
// A line of advice, or an empty string when there is none.
QString fileTypeHint(const std::optional<QString>& path);
} // namespace kv::BigFileTypes
