#include <QtTest>

class LoadTest : public QObject
{
    Q_OBJECT

private slots:
    void placeholder() {}
};

QTEST_MAIN(LoadTest)
#include "tst_load.moc"
