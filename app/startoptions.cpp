#include "app/startoptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

QString fileFromCommandLine(const QCoreApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QCoreApplication::translate("main", "Turns an installed font into a bitmap font for the "
                                            "VKD612 LCD module, and edits it."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QCoreApplication::translate("main", "A font file (.vkf) to open."),
                                 QStringLiteral("[FILE.vkf]"));
    parser.process(app);
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        qWarning("%s", qPrintable(QCoreApplication::translate("main", "Give at most one file.")));
        parser.showHelp(2);
    }
    return files.value(0);
}
