#pragma once

#include <QByteArrayList>
#include <QMetaObject>
#include <QtTest/QtTest>

#include <vector>

// Runs one share of a test program's functions when VELMO_TEST_SHARD says
// "k/N" (and no function was named on the command line): function i runs in
// share i % N. CTest runs a large program as N shares side by side, so no
// one process runs long on a loaded machine.
class TestShard {
public:
    TestShard(const QMetaObject &meta, int argc, char **argv);
    int argc() const { return static_cast<int>(m_argv.size()); }
    char **argv() { return m_argv.data(); }

private:
    QByteArrayList m_names;
    std::vector<char *> m_argv;
};

#define VELMO_SHARDED_MAIN_WITH(TestObject, ...)                                                                      \
    int main(int argc, char *argv[])                                                                                  \
    {                                                                                                                 \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                                            \
        __VA_ARGS__                                                                                                   \
        TestObject tc;                                                                                                \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                    \
        TestShard shard(TestObject::staticMetaObject, argc, argv);                                                    \
        return QTest::qExec(&tc, shard.argc(), shard.argv());                                                         \
    }

#define VELMO_SHARDED_MAIN(TestObject) VELMO_SHARDED_MAIN_WITH(TestObject, QTEST_MAIN_SETUP())
#define VELMO_SHARDED_GUILESS_MAIN(TestObject) VELMO_SHARDED_MAIN_WITH(TestObject, QTEST_QAPP_SETUP(QCoreApplication))
