/*
 * A changed path clears the old result, then starts a read or, when empty, only supersedes the
 * running one.
 */
#include "ImportantItems/PathLoadModel.h"

namespace kv {

void PathLoadModel::setPath(const QString& path)
{
    if (path == m_path)
        return;
    m_path = path;
    emit pathChanged();
    m_loading = true;
    clearResult();
    emit stateChanged();
    if (path.isEmpty()) {
        m_load.supersede();
        return;
    }
    startLoad(path);
}

} // namespace kv
