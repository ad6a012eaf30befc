#include <QtTest>

class RenderTest : public QObject
{
    Q_OBJECT

private slots:
    void placeholder() {}
};

QTEST_MAIN(RenderTest)
#include "tst_render.moc"
