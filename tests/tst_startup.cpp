#include <QtTest>

class StartupTest : public QObject
{
    Q_OBJECT

private slots:
    void placeholder() {}
};

QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
