#pragma once

#include "Platform/Result.h"

#include <QObject>
#include <QString>

namespace kv {

// The state and the rename of the rename sheet: one item renamed in place,
// never over an existing sibling.
class RenameSheetModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString filePath READ filePath WRITE setFilePath NOTIFY filePathChanged)
    Q_PROPERTY(QString newName READ newName WRITE setNewName NOTIFY newNameChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(QString currentName READ currentName NOTIFY filePathChanged)
    Q_PROPERTY(bool canRename READ canRename NOTIFY newNameChanged)
public:
    explicit RenameSheetModel(QObject* parent = nullptr);

    QString filePath() const { return m_path; }
    // Also resets the edited name to the item's current name.
    void setFilePath(const QString& path);
    QString newName() const { return m_newName; }
    void setNewName(const QString& name);
    QString error() const { return m_error; }
    QString currentName() const;
    // The Rename button: a name that differs from the current one, exactly.
    bool canRename() const;

    // A new opening of the sheet: the current name again, no message.
    Q_INVOKABLE void restart();

    // Renames; true and `renamed(newPath)` on success. An empty name does
    // nothing; a name with "/" or ":" or a refused move sets `error`.
    Q_INVOKABLE bool performRename();

    // Moves `from` to `to` without ever replacing an existing item.
    static Result<void, QString> renameNoReplace(const QString& from, const QString& to);

signals:
    void filePathChanged();
    void newNameChanged();
    void errorChanged();
    void renamed(const QString& newPath);

private:
    void setError(const QString& e);
    QString m_path;
    QString m_newName;
    QString m_error;
};

} // namespace kv
