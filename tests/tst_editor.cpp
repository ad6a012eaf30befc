#include <QtTest>

class EditorTest : public QObject
{
    Q_OBJECT

private slots:
    void placeholder() {}
};

QTEST_MAIN(EditorTest)
#include "tst_editor.moc"
