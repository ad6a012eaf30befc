#include <QtTest>

class FormTest : public QObject
{
    Q_OBJECT

private slots:
    void placeholder() {}
};

QTEST_MAIN(FormTest)
#include "tst_form.moc"
