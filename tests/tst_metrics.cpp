#include <QtTest>

class MetricsTest : public QObject
{
    Q_OBJECT

private slots:
    void placeholder() {}
};

QTEST_MAIN(MetricsTest)
#include "tst_metrics.moc"
