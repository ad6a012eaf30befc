#include <QtTest>

class PreviewTest : public QObject
{
    Q_OBJECT

private slots:
    void placeholder() {}
};

QTEST_MAIN(PreviewTest)
#include "tst_preview.moc"
