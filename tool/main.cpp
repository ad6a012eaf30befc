// vkftool: the editor's command-line companion.

#include "tool/commands.h"
#include "tool/toolsupport.h"

#include "core/fontfile/filepath.h"

#include <QGuiApplication>
#include <QTextStream>

#include <new>

namespace {

struct Command
{
    const char *name;
    int (*run)(const QStringList &);
    const char *summary;
};

const Command commands[] = {
    {"make", runMake, "render an installed font into a font file, as the editor saves it"},
    {"info", runInfo, "describe a font file's header and records"},
    {"preview", runPreview, "picture of the 244 x 68 screen showing a text in a font file"},
    {"sheet", runSheet, "picture of every character of a font file, ten to a row"},
    {"c-array", runCArray, "C header that embeds a font file"},
    {"bdf", runBdf, "BDF font of a font file, for bitmap font editors and X11"},
    {"unsheet", runUnsheet, "read an edited sheet back onto a font file's characters"},
    {"fonts", runFonts, "installed families, or a family's styles and strikes"},
};

QString overview()
{
    QString text = QStringLiteral("Usage: vkftool COMMAND [options]\n\n"
                                  "Makes, inspects, previews and embeds VKD612 font files (.vkf).\n\n"
                                  "Commands:\n");
    for (const Command &command : commands)
        text += QStringLiteral("  %1  %2\n").arg(QLatin1String(command.name), -8)
                    .arg(QLatin1String(command.summary));
    text += QStringLiteral("\n\"vkftool COMMAND --help\" describes a command's options.\n");
    return text;
}

// Qt's own remarks (a missing runtime directory, say) would mix with the
// one sentence a script reads from standard error.
void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        QTextStream(stderr) << message << '\n';
}

} // namespace

int main(int argc, char *argv[])
{
    qInstallMessageHandler(quietMessages);
    // A script has no display to offer.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // The application sees no argument of ours, so that none is taken for
    // one of Qt's own options (a --text of "-reverse", say).
    int appArgc = 1;
    QGuiApplication app(appArgc, argv);

    // Every byte kept: a file name need not be UTF-8.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << vkf::argumentText(argv[i]);

    if (arguments.isEmpty()) {
        QTextStream(stderr) << overview();
        return ExitUsage;
    }
    const QString name = arguments.takeFirst();
    if (name == QLatin1String("--help") || name == QLatin1String("-h")
        || name == QLatin1String("help")) {
        printOut(overview());
        return 0;
    }

    for (const Command &command : commands) {
        if (name != QLatin1String(command.name))
            continue;
        try {
            return command.run(arguments);
        } catch (const ToolError &error) {
            note(name, error.message);
            return error.status;
        } catch (const std::bad_alloc &) {
            note(name, QStringLiteral("There is not enough memory to finish the command."));
            return ExitFailure;
        }
    }
    QTextStream(stderr) << "vkftool: there is no command \"" << vkf::escapedText(name)
                        << "\"; \"vkftool --help\" lists the commands.\n";
    return ExitUsage;
}
