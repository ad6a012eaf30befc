// The bitmap font commands: bdf writes a font file as a BDF font, unsheet
// reads an edited sheet back, fonts lists a family's strikes, and make
// --from imports a BDF or PCF font.

#include "tool/commands.h"
#include "tool/toolsupport.h"

#include "core/fontfile/bdfexport.h"
#include "core/fontfile/bdfimport.h"
#include "core/fontfile/sheet.h"
#include "core/render/strikes.h"

#include <QFontDatabase>

// Converts between BDF fonts, sheet pictures and the font file, and lists installed families with
// their strikes. Apart from this import, which is handed its two paths directly, the commands
// follow one path: set up a parser, let parseCommand() check the arguments, read the input,
// convert it through the vkf functions, then write or print the result. Conversion problems come
// back as values (a refusal, an empty byte array, a null image, a problem text) and are turned
// into fail() here, before any output is written. The code after a fail() or usageError() counts
// on neither of them returning.
int runMakeFrom(const QString &font, const QString &output)
{
    const vkf::BitmapFontImport imported = vkf::importBitmapFont(font);
    if (!imported.ok())
        fail(imported.refusal(font));
    // The file goes out before the notes, so a note is printed only once the import has succeeded.
    // Notes do not change the exit status.
    writeOutput(output, imported.file);
    for (const QString &text : imported.notes)
        note(QStringLiteral("make"), text);
    return 0;
}

// Describes what strikeSizes() finds for one font. An empty list is taken to mean a font with
// outlines, not an error; sizes 12, 14 and 16 give "strikes of 12, 14, 16 pixels".
QString strikeList(const QFont &font)
{
    const QList<int> sizes = strikeSizes(font);
    if (sizes.isEmpty())
        return QStringLiteral("outlines, any size");
    QStringList numbers;
    for (int size : sizes)
        numbers << QString::number(size);
    return QStringLiteral("strikes of %1 pixels").arg(numbers.join(QLatin1String(", ")));
}

int runBdf(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes a font file as a BDF font: a greymap of 4 bits a pixel (STARTFONT 2.3, the eight levels "
        "spread over 0 to 15), or one bit a pixel with --one-bit (levels 4 to 7 are ink). Every character "
        "becomes a glyph with its width as DWIDTH; the file's own settings travel as VKF_ properties, so "
        "that \"vkftool make --from\" gives the same file back."));
    parser.addOptions({
        {QStringLiteral("one-bit"), QStringLiteral("One bit a pixel instead of the greymap.")},
        {{QStringLiteral("o"), QStringLiteral("output")}, QStringLiteral("The BDF file to write."),
         QStringLiteral("OUT.bdf")},
    });
    parser.addPositionalArgument(QStringLiteral("FILE.vkf"), QStringLiteral("The font file."));
    // A false result ends the command with status 0, before the file argument or the output option
    // is looked at.
    if (!parseCommand(parser, QStringLiteral("bdf"), QStringLiteral("FILE.vkf -o OUT.bdf [--one-bit]"),
                      arguments))
        return 0;
    const QString path = singleFileArgument(parser);
    const QString output = requiredValue(parser, QStringLiteral("output"), QStringLiteral("-o OUT.bdf"));
    const vkf::FontFileData file = readFontFile(path);
    QString error;
    const QByteArray bdf = vkf::exportBdf(
        file, parser.isSet(QStringLiteral("one-bit")) ? vkf::BdfDepth::OneBit : vkf::BdfDepth::Greymap, &error);
    // An empty result is the sign of failure, since a BDF font always has some text; the reason is
    // then in error.
    if (bdf.isEmpty())
        fail(QStringLiteral("Could not read %1: %2.").arg(path, error));
    writeOutput(output, bdf);
    return 0;
}

int runUnsheet(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Reads a sheet that \"vkftool sheet\" drew, edited in any paint program, back onto the font "
        "file's characters: each cell whose pixels changed becomes a custom character, every pixel "
        "quantized to the nearest of the eight levels; the others stay as they are. Painting into an "
        "empty code's cell makes a new custom character, the sheet's background counting as white. "
        "The sheet's layout is the one it records; for a picture that lost that record, give the "
        "--range and --all of the sheet command (its scale is found from its width)."));
    parser.addOptions({
        {QStringLiteral("range"), QStringLiteral("The codes START up to END that the sheet shows."),
         QStringLiteral("START-END")},
        {QStringLiteral("all"), QStringLiteral("The sheet shows the rows of only empty codes too.")},
        {{QStringLiteral("o"), QStringLiteral("output")}, QStringLiteral("The font file to write."),
         QStringLiteral("OUT.vkf")},
    });
    parser.addPositionalArgument(QStringLiteral("FILE.vkf"), QStringLiteral("The font file the sheet is of."));
    parser.addPositionalArgument(QStringLiteral("SHEET.png"), QStringLiteral("The edited sheet."));
    if (!parseCommand(parser, QStringLiteral("unsheet"),
                      QStringLiteral("FILE.vkf SHEET.png -o OUT.vkf [--range START-END] [--all]"), arguments))
        return 0;
    const QStringList files = parser.positionalArguments();
    // Checked before at(0) and at(1) are used below, which need both entries to exist.
    if (files.size() != 2)
        usageError(QStringLiteral("Give the font file and the sheet, as in unsheet font.vkf sheet.png -o out.vkf."));
    const QString output = requiredValue(parser, QStringLiteral("output"), QStringLiteral("-o OUT.vkf"));
    const vkf::FontFileData file = readFontFile(files.at(0));
    const vkf::FontFileHeader &h = file.header();

    // Starts as the file's whole range, so --all without --range still describes a complete
    // layout. The end code is exclusive.
    vkf::SheetRequest fallback{h.startChar, h.endChar, 1, parser.isSet(QStringLiteral("all"))};
    // Either option alone is enough to replace the layout that the sheet records.
    const bool explicitLayout = parser.isSet(QStringLiteral("range")) || parser.isSet(QStringLiteral("all"));
    if (parser.isSet(QStringLiteral("range"))) {
        const QStringList parts = parser.value(QStringLiteral("range")).split(QLatin1Char('-'));
        // The size test comes first, so at(1) is reached only with two parts. A minus sign counts
        // as a separator too: "-5-10" splits into three parts and is refused.
        if (parts.size() != 2 || !parseNumber(parts.at(0), &fallback.first) || !parseNumber(parts.at(1), &fallback.end))
            usageError(QStringLiteral("--range needs START-END, as in 32-126, not \"%1\".")
                           .arg(parser.value(QStringLiteral("range"))));
        // Narrows the range to codes the file holds. For a file with codes 32 up to 127, --range
        // 0-64 becomes 32 up to 64, while 200-220 becomes 200 up to 127, which is empty and fails
        // below. A reversed range such as 64-32 ends there too.
        fallback.first = qMax<int>(fallback.first, h.startChar);
        fallback.end = qMin<int>(fallback.end, h.endChar);
        if (fallback.first >= fallback.end)
            fail(QStringLiteral("The file holds codes %1 up to %2, none of %3.")
                     .arg(h.startChar).arg(h.endChar).arg(parser.value(QStringLiteral("range"))));
    }

    QString problem;
    const QImage sheet = vkf::readSheetPicture(files.at(1), &problem);
    if (sheet.isNull())
        fail(QStringLiteral("Could not read the sheet %1: %2.").arg(files.at(1), problem));
    // A null pointer leaves the layout to the sheet's own record; the fallback is passed only when
    // an option asked for it.
    const vkf::SheetReadBack back = vkf::readSheet(file, sheet, explicitLayout ? &fallback : nullptr);
    if (!back.problem.isEmpty())
        fail(QStringLiteral("The sheet %1 cannot be read onto %2: %3.").arg(files.at(1), files.at(0), back.problem));
    // The font file is written from the original data plus the changed characters. The lambda
    // holds file and back by reference, so it must run before this function returns.
    writeOutput(output, [&](vkf::FileStream &out) { return vkf::writeFileWithChanges(out, file, back.changes); });
    note(QStringLiteral("unsheet"), QStringLiteral("%1 characters changed, %2 as they were.")
                                        .arg(back.changes.size())
                                        .arg(back.unchanged));
    return 0;
}

int runFonts(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Lists the installed font families, or the styles of one family with their sizes: a font "
        "without outlines has strikes, each a size in pixels, which \"vkftool make --size\" takes as "
        "points (other sizes go to the nearest strike)."));
    parser.addPositionalArgument(QStringLiteral("FAMILY"), QStringLiteral("A family, as in Terminus."));
    if (!parseCommand(parser, QStringLiteral("fonts"), QStringLiteral("[FAMILY]"), arguments))
        return 0;
    const QStringList names = parser.positionalArguments();
    if (names.size() > 1)
        usageError(QStringLiteral("Give one family only; quote a name with spaces."));
    if (names.isEmpty()) {
        for (const QString &family : QFontDatabase::families())
            printOut(family + QLatin1Char('\n'));
        return 0;
    }
    // Takes the spelling of the installed family, so "terminus" finds "Terminus" and the lookups
    // below use the listed name. The loop runs to the end, so of names that differ only in case
    // the last one listed is used.
    QString family;
    for (const QString &installed : QFontDatabase::families()) {
        if (installed.compare(names.first(), Qt::CaseInsensitive) == 0)
            family = installed;
    }
    if (family.isEmpty())
        fail(QStringLiteral("The font family \"%1\" is not installed.").arg(names.first()));
    printOut(family + QLatin1Char('\n'));
    for (const QString &style : QFontDatabase::styles(family)) {
        QFont font(family);
        // Strikes are looked up for each style, so the style name must be set before strikeList()
        // sees the font.
        font.setStyleName(style);
        printOut(QStringLiteral("  %1: %2\n").arg(style, strikeList(font)));
    }
    return 0;
}
