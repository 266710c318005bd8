/*
 * Builds the argument list that QTest::qExec receives, adding one share's test function names when
 * VELMO_TEST_SHARD reads k/N. Functions are counted among the class's own private slots that take
 * no arguments, leaving out the fixture slots and the _data slots. Each Nth function is picked.
 */
#include "support/test_shard.h"

#include <QMetaMethod>

TestShard::TestShard(const QMetaObject &meta, int argc, char **argv)
    : m_argv(argv, argv + argc)
{
    const QStringList share = qEnvironmentVariable("VELMO_TEST_SHARD").split(QLatin1Char('/'));
    // An unset variable splits to a single empty entry and returns here. So does any command-line
    // argument, which leaves argv as given.
    if (share.size() != 2 || argc > 1)
        return;
    bool okShare = false;
    bool okCount = false;
    const int mine = share[0].toInt(&okShare);
    const int count = share[1].toInt(&okCount);
    if (!okShare || !okCount || count < 1 || mine < 0 || mine >= count)
        qFatal("VELMO_TEST_SHARD must be k/N with 0 <= k < N");
    static const QByteArrayList notTests{"initTestCase", "initTestCase_data", "cleanupTestCase", "init", "cleanup"};
    int index = 0;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        if (method.methodType() != QMetaMethod::Slot || method.access() != QMetaMethod::Private
            || method.parameterCount() != 0)
            continue;
        const QByteArray name = method.name();
        if (notTests.contains(name) || name.endsWith("_data"))
            continue;
        // For example, with a count of 3 and a share of 1, the functions counted 1, 4, 7 and so on
        // are picked.
        if (index++ % count == mine)
            m_names.append(name);
    }
    // Naming no function would run them all.
    if (m_names.isEmpty())
        qFatal("share %d of %d holds no test function", mine, count);
    // m_argv points into m_names' bytes, so m_names must stay unchanged while qExec runs.
    for (QByteArray &name : m_names)
        m_argv.push_back(name.data());
}
