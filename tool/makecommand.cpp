// make: renders an installed font into a font file, byte for byte as the
// editor's save does for the same font and settings.

#include "tool/commands.h"
#include "tool/toolsupport.h"

#include "core/fontfile/exportsettings.h"
#include "core/fontfile/filestream.h"
#include "core/fontfile/savepipeline.h"
#include "core/lcd/lcdlayout.h"
#include "core/render/cellmeasure.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QThreadPool>

namespace {

const QString Command = QStringLiteral("make");

// The editor's spin box limits.
constexpr int MinPointSize = 4;
constexpr int MaxPointSize = 99;
constexpr int MinStart = 32;
constexpr int MaxStart = 65534;
constexpr int MinEnd = 126;
constexpr int MaxEnd = 65535;
constexpr int MaxSpacing = 10;

QList<int> numberList(const QString &option, const QString &text, int count, const QString &shape)
{
    const QStringList parts = text.split(QLatin1Char(','));
    QList<int> values;
    for (const QString &part : parts) {
        int value = 0;
        if (!parseNumber(part, &value))
            break;
        values << value;
    }
    if (parts.size() != count || values.size() != count)
        usageError(QStringLiteral("--%1 needs %2, not \"%3\".").arg(option, shape, text));
    return values;
}

void parseRange(const QString &text, int *start, int *end)
{
    const QStringList parts = text.split(QLatin1Char('-'));
    if (parts.size() != 2 || !parseNumber(parts.at(0), start) || !parseNumber(parts.at(1), end))
        usageError(QStringLiteral("--range needs START-END, as in 32-126, not \"%1\".").arg(text));
    if (*start < MinStart || *start > MaxStart)
        fail(QStringLiteral("The range must start at a code from %1 to %2, not at %3.")
                 .arg(MinStart).arg(MaxStart).arg(*start));
    if (*end < MinEnd || *end > MaxEnd)
        fail(QStringLiteral("The range must end at a code from %1 to %2, not at %3.")
                 .arg(MinEnd).arg(MaxEnd).arg(*end));
    if (*end <= *start)
        fail(QStringLiteral("The range's end %1 must lie above its start %2.").arg(*end).arg(*start));
}

QString installedFamily(const QString &family)
{
    const QStringList families = QFontDatabase::families();
    for (const QString &installed : families) {
        if (installed.compare(family, Qt::CaseInsensitive) == 0)
            return installed;
    }
    return QString();
}

// The font as the editor holds it when it saves: the font dialog's choice
// (or a font file's description), at the point size of the size spin box,
// with the strategy that every redraw of its preview leaves in it.
QFont requestedFont(const QCommandLineParser &parser, int pointSize)
{
    const QString request = requiredValue(parser, QStringLiteral("font"),
                                          QStringLiteral("--font \"DejaVu Sans\""));
    QFont font;
    if (request.contains(QLatin1Char(','))) {
        if (!font.fromString(request))
            usageError(QStringLiteral("--font \"%1\" is neither a family name nor a font description.")
                           .arg(request));
    } else {
        font = QFont(request, pointSize);
    }
    if (parser.isSet(QStringLiteral("style")))
        font.setStyleName(parser.value(QStringLiteral("style")));

    const bool allowSubstitute = parser.isSet(QStringLiteral("allow-substitute"));
    const QString family = installedFamily(font.family());
    if (family.isEmpty() && !allowSubstitute)
        fail(QStringLiteral("The font family \"%1\" is not installed (Qt would use \"%2\" instead; "
                            "give --allow-substitute to accept that).")
                 .arg(font.family(), QFontInfo(font).family()));
    if (!family.isEmpty() && family != font.family())
        font.setFamily(family);
    if (!family.isEmpty() && !font.styleName().isEmpty() && !allowSubstitute
        && !QFontDatabase::styles(family).contains(font.styleName()))
        fail(QStringLiteral("The font family \"%1\" has no style \"%2\" (it has: %3).")
                 .arg(family, font.styleName(),
                      QFontDatabase::styles(family).join(QLatin1String(", "))));

    font.setStyleStrategy(QFont::NoFontMerging);
    font.setPointSize(pointSize);
    return font;
}

vkf::ExportSettings requestedSettings(const QCommandLineParser &parser)
{
    vkf::ExportSettings s;
    requiredValue(parser, QStringLiteral("size"), QStringLiteral("--size 8"));
    s.pointSize = numberOption(parser, QStringLiteral("size"), 0, MinPointSize, MaxPointSize);
    parseRange(requiredValue(parser, QStringLiteral("range"), QStringLiteral("--range 32-126")),
               &s.startChar, &s.endChar);
    s.font = requestedFont(parser, s.pointSize);
    s.description = s.font.toString();

    s.antialias = parser.isSet(QStringLiteral("antialias"));
    s.merge = parser.isSet(QStringLiteral("merge"));
    s.sharpen = parser.isSet(QStringLiteral("sharpen"));
    s.proportional = parser.isSet(QStringLiteral("proportional"));
    s.center = parser.isSet(QStringLiteral("center"));

    if (parser.isSet(QStringLiteral("trim"))) {
        const QList<int> trims = numberList(QStringLiteral("trim"), parser.value(QStringLiteral("trim")),
                                            4, QStringLiteral("TOP,BOTTOM,LEFT,RIGHT, as in 1,1,0,1"));
        for (int trim : trims) {
            if (trim < 0)
                fail(QStringLiteral("A trim cannot be negative, as %1 is.").arg(trim));
        }
        s.trims.top = trims.at(0);
        s.trims.bottom = trims.at(1);
        s.trims.left = trims.at(2);
        s.trims.right = trims.at(3);
    }
    if (parser.isSet(QStringLiteral("space"))) {
        const QList<int> space = numberList(QStringLiteral("space"), parser.value(QStringLiteral("space")),
                                            2, QStringLiteral("RIGHT,BELOW, as in 1,0"));
        for (int pixels : space) {
            if (pixels < 0 || pixels > MaxSpacing)
                fail(QStringLiteral("The extra spacing must be from 0 to %1 pixels, not %2.")
                         .arg(MaxSpacing).arg(pixels));
        }
        s.spaceRight = space.at(0);
        s.spaceBelow = space.at(1);
    }
    return s;
}

int clampedTrim(int trim, int maximum, const char *side, QStringList *notes)
{
    if (trim <= maximum)
        return trim;
    *notes << QStringLiteral("the %1 trim is lowered from %2 to %3, half the cell.")
                  .arg(QLatin1String(side)).arg(trim).arg(maximum);
    return maximum;
}

void checkExportable(const vkf::ExportSettings &s)
{
    switch (vkf::exportProblem(s)) {
    case vkf::ExportProblem::NoCell:
        fail(QStringLiteral("The font \"%1\" has no character from %2 up to %3.")
                 .arg(s.font.family()).arg(s.startChar).arg(s.endChar));
    case vkf::ExportProblem::CellTooLarge:
        fail(QStringLiteral("The trimmed cell of %1 x %2 pixels cannot be held in a font file, "
                            "whose cells are 0 to 255 pixels a side.")
                 .arg(s.cellWidth()).arg(s.cellHeight()));
    case vkf::ExportProblem::None:
        break;
    }
}

// What the editor's metrics pass makes of the settings before a save: merge
// and sharpen only with anti-aliasing, the cell measured over the range,
// each trim at most half the cell, and the borders of the resulting grid.
// What it changed is said in notes.
vkf::ExportSettings settledSettings(vkf::ExportSettings s, QStringList *notes)
{
    if (!s.antialias && (s.merge || s.sharpen)) {
        *notes << QStringLiteral("--merge and --sharpen act on anti-aliased characters only "
                                 "and are dropped without --antialias.");
        s.merge = false;
        s.sharpen = false;
    }

    const QSize cell = measureCell(s.font, s.pointSize, s.startChar, s.endChar, s.antialias);
    s.maxCharWidth = cell.width();
    s.maxCharHeight = cell.height();

    s.trims.left = clampedTrim(s.trims.left, maxTrimFor(s.maxCharWidth), "left", notes);
    s.trims.right = clampedTrim(s.trims.right, maxTrimFor(s.maxCharWidth), "right", notes);
    s.trims.top = clampedTrim(s.trims.top, maxTrimFor(s.maxCharHeight), "top", notes);
    s.trims.bottom = clampedTrim(s.trims.bottom, maxTrimFor(s.maxCharHeight), "bottom", notes);

    const LcdLayout layout = computeLcdLayout(s.maxCharWidth, s.maxCharHeight, s.trims,
                                              s.spaceRight, s.spaceBelow, s.center);
    s.borderLeft = layout.borderLeft;
    s.borderTop = layout.borderTop;
    return s;
}

} // namespace

int runMake(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Renders the codes START up to but not including END of an installed font and writes the "
        "font file that the editor's \"Save...\" writes for the same font and settings, with no "
        "custom characters. Merge and sharpen need --antialias; each trim is lowered to at most "
        "half the measured cell, as the editor does."));
    parser.addOptions({
        {QStringLiteral("font"),
         QStringLiteral("Font family, or a whole font description as \"vkftool info\" shows it."),
         QStringLiteral("FAMILY")},
        {QStringLiteral("style"), QStringLiteral("Style name of the family, as in Book or Bold."),
         QStringLiteral("STYLE")},
        {QStringLiteral("size"), QStringLiteral("Point size, 4 to 99."), QStringLiteral("POINTS")},
        {QStringLiteral("range"),
         QStringLiteral("Codes START (32 to 65534) up to but not including END (126 to 65535)."),
         QStringLiteral("START-END")},
        {QStringLiteral("antialias"), QStringLiteral("Anti-aliased rendering.")},
        {QStringLiteral("merge"),
         QStringLiteral("Lay the non-anti-aliased character over the anti-aliased one.")},
        {QStringLiteral("sharpen"), QStringLiteral("Sharpen the anti-aliased character.")},
        {QStringLiteral("proportional"), QStringLiteral("Proportional spacing.")},
        {QStringLiteral("center"), QStringLiteral("Centre the grid of cells on the screen.")},
        {QStringLiteral("trim"), QStringLiteral("Pixels to trim from the cell (default 0,0,0,0)."),
         QStringLiteral("TOP,BOTTOM,LEFT,RIGHT")},
        {QStringLiteral("space"),
         QStringLiteral("Extra pixels right of and below each cell, 0 to 10 (default 0,0)."),
         QStringLiteral("RIGHT,BELOW")},
        {QStringLiteral("allow-substitute"),
         QStringLiteral("Accept the font Qt picks when the family is not installed.")},
        {{QStringLiteral("o"), QStringLiteral("output")}, QStringLiteral("The font file to write."),
         QStringLiteral("OUT.vkf")},
    });
    if (!parseCommand(parser, Command,
                      QStringLiteral("--font FAMILY --size POINTS --range START-END [options] -o OUT.vkf"),
                      arguments))
        return 0;
    if (!parser.positionalArguments().isEmpty())
        usageError(QStringLiteral("make takes no argument besides its options, so \"%1\" is not understood.")
                       .arg(parser.positionalArguments().first()));
    const QString output = requiredValue(parser, QStringLiteral("output"), QStringLiteral("-o OUT.vkf"));

    QStringList notes;
    const vkf::ExportSettings settings = settledSettings(requestedSettings(parser), &notes);
    checkExportable(settings);
    QThreadPool helpers;
    vkf::keepExportHelpers(helpers);
    writeOutput(output, [&](vkf::FileStream &out) {
        const vkf::SaveOutcome outcome = vkf::writeFontFile(out, settings, nullptr, &helpers);
        // Thrown out of the destination, which then drops what it has.
        if (outcome == vkf::SaveOutcome::OutOfMemory)
            fail(QStringLiteral("There is not enough memory to make %1.").arg(output));
        return outcome == vkf::SaveOutcome::Written;
    });
    for (const QString &text : notes)
        note(Command, text);
    return 0;
}
