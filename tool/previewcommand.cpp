// preview: the module's screen showing a text, from the file's pixels alone.

#include "tool/commands.h"
#include "core/lcd/screenlayout.h"
#include "tool/toolsupport.h"

namespace {

// Both notes can appear for one text, each on its own line of standard error. note() returns
// normally, so a text with missing or dropped characters still ends with status 0.
void reportLayout(const TextLayout &layout)
{
    if (!layout.missing.isEmpty()) {
        QStringList names;
        // The names are joined before note() is called, so several missing codes share one line.
        for (uint code : layout.missing)
            names << codeName(code);
        note(QStringLiteral("preview"),
             QStringLiteral("the file has no character for %1; shown as empty cells.")
                 .arg(names.join(QLatin1String(", "))));
    }
    if (layout.dropped > 0)
        note(QStringLiteral("preview"),
             QStringLiteral("%1 characters of the text did not fit on the screen and are left out.")
                 .arg(layout.dropped));
}

} // namespace

// Returns 0 for a printed help text or a written picture; the helpers leave through a thrown
// ToolError instead, so no result is checked here.
int runPreview(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Draws the 244 x 68 screen showing TEXT as the module lays out the font file's grid: "
        "cells at the file's pitch from its left and top borders, wrapping at the end of a row "
        "(and at line breaks), proportional widths when the file has them, every pixel at the "
        "gray level it reads back as. Characters the file lacks show as empty cells and are "
        "named on standard error."));
    parser.addOptions({
        {QStringLiteral("text"), QStringLiteral("The text to show."), QStringLiteral("TEXT")},
        {QStringLiteral("scale"), QStringLiteral("Each screen pixel as an N x N block, 1 to 32 (default 4)."),
         QStringLiteral("N")},
        {QStringLiteral("frame"), QStringLiteral("Draw the screen's edge around it.")},
        {{QStringLiteral("o"), QStringLiteral("output")}, QStringLiteral("The PNG file to write."),
         QStringLiteral("SCREEN.png")},
    });
    parser.addPositionalArgument(QStringLiteral("FILE.vkf"), QStringLiteral("The font file."));
    // Has to come before the values are read: with --help alone, singleFileArgument() would throw
    // a usage error for the missing file.
    if (!parseCommand(parser, QStringLiteral("preview"),
                      QStringLiteral("FILE.vkf --text TEXT -o SCREEN.png [--scale N] [--frame]"), arguments))
        return 0;
    const QString path = singleFileArgument(parser);
    const QString text = requiredValue(parser, QStringLiteral("text"), QStringLiteral("--text \"Hello\""));
    const QString output = requiredValue(parser, QStringLiteral("output"), QStringLiteral("-o SCREEN.png"));
    // At the default of 4 the 244 x 68 screen becomes 976 x 272 pixels, not counting any frame.
    const int scale = numberOption(parser, QStringLiteral("scale"), 4, 1, 32);

    // The options are checked before the file is opened, so a mistyped command line is reported
    // without reading anything.
    const vkf::FontFileData file = readFontFile(path);
    const FileScreenFont font(file);
    const TextLayout layout = layoutText(font, text);
    writePng(output, enlargedScreen(drawScreen(font, layout), scale, parser.isSet(QStringLiteral("frame"))));
    // Comes last because writePng() throws on failure: the notes then describe only a picture that
    // was really written.
    reportLayout(layout);
    return 0;
}
