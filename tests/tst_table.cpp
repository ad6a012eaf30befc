#include <QtTest>

class TableTest : public QObject
{
    Q_OBJECT

private slots:
    void placeholder() {}
};

QTEST_MAIN(TableTest)
#include "tst_table.moc"
