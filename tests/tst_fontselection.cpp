#include <QtTest>

class FontselectionTest : public QObject
{
    Q_OBJECT

private slots:
    void placeholder() {}
};

QTEST_MAIN(FontselectionTest)
#include "tst_fontselection.moc"
