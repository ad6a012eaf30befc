/*
 * Turns the raw arguments into at most one file name and the recover flag. The arguments are
 * decoded to text, QCommandLineParser takes out the options, and the name left over is checked
 * against the raw bytes before it is returned. Wrong use ends the program here with status 2, so a
 * caller gets either a usable name or an empty text.
 */
#include "app/startoptions.h"

#include "core/fontfile/filepath.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cstdlib>

QString fileFromCommandLine(int argc, char *argv[], bool *recover)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QCoreApplication::translate("main", "Turns an installed font into a bitmap font for the "
                                            "VKD612 LCD module, and edits it."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QCoreApplication::translate("main", "A font file (.vkf) to open, or a BDF or PCF "
                                                                     "font to import."),
                                 QStringLiteral("[FILE.vkf]"));
    const QCommandLineOption recoverOption(
        QStringLiteral("recover"),
        QCoreApplication::translate("main", "Recover the work of editors that ended without saving, "
                                            "without asking."));
    parser.addOption(recoverOption);
    QStringList arguments;
    // The program's own name stays in the list, since process() expects it first.
    for (int i = 0; i < argc; ++i)
        arguments << QFile::decodeName(argv[i]);
    // Does not return for help, the version or an unknown option.
    parser.process(arguments);
    if (recover)
        *recover = parser.isSet(recoverOption);
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        qWarning("%s", qPrintable(QCoreApplication::translate("main", "Give at most one file.")));
        // Ends the program, so at most one name is left below.
        parser.showHelp(2);
    }
    if (files.isEmpty())
        return QString();
    // Qt's file names are UTF-8 text: a name of other bytes would open, and
    // later be saved as, the file named by its U+FFFD characters instead.
    for (int i = 1; i < argc; ++i) {
        const QByteArray bytes(argv[i]);
        // The first test finds the argument the name came from, the second whether it survives the
        // way back. A lone byte 0xFF decodes to U+FFFD, which encodes to the three bytes EF BF BD,
        // so it is refused.
        if (QFile::decodeName(bytes) == files.first() && QFile::encodeName(files.first()) != bytes) {
            qWarning("%s", qPrintable(QCoreApplication::translate(
                                          "main", "The file name \"%1\" is not UTF-8, and the editor "
                                                  "opens files by UTF-8 names only: rename the file "
                                                  "to open it.")
                                          .arg(vkf::escapedText(vkf::argumentText(bytes)))));
            std::exit(2);
        }
    }
    return files.first();
}
