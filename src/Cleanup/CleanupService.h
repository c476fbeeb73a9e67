#pragma once

#include <QObject>

namespace kv {

// Scans the known junk locations and moves chosen items to the Trash.
// Owned by the root view.
class CleanupService : public QObject {
    Q_OBJECT
public:
    explicit CleanupService(QObject* parent = nullptr);
};

} // namespace kv
