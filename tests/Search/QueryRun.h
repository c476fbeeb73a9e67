#pragma once

#include "Search/MetadataQuery.h"

#include <QDir>
#include <QSignalSpy>
#include <QStringList>
#include <gtest/gtest.h>

namespace kvtest {

// Runs `p` with `q` over `scopes` (`root` alone when empty), waiting up to
// `waitMs` for it to finish; the found paths, relative to `root`.
inline QStringList runQuery(kv::MetadataQuery& q, const kv::MetadataPredicate& p, const QString& root,
                            const QStringList& scopes = {}, int waitMs = 10000)
{
    q.setPredicate(p);
    q.setSearchScopes(scopes.isEmpty() ? QStringList{root} : scopes);
    QSignalSpy done(&q, &kv::MetadataQuery::didFinishGathering);
    EXPECT_TRUE(q.startQuery());
    EXPECT_TRUE(done.wait(waitMs));
    QStringList out;
    for (const kv::MetadataItem& m : q.results())
        out << QDir(root).relativeFilePath(m.path);
    return out;
}

} // namespace kvtest
