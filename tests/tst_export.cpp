#include <QtTest>

class ExportTest : public QObject
{
    Q_OBJECT

private slots:
    void placeholder() {}
};

QTEST_MAIN(ExportTest)
#include "tst_export.moc"
