#include <QtTest>

class FileformatTest : public QObject
{
    Q_OBJECT

private slots:
    void placeholder() {}
};

QTEST_MAIN(FileformatTest)
#include "tst_fileformat.moc"
