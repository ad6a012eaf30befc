// make: renders an installed font into a font file, byte for byte as the
// editor's save does for the same font and settings.

#include "tool/commands.h"
#include "tool/toolsupport.h"

#include "core/document/fontsettings.h"
#include "core/fontfile/exportsettings.h"
#include "core/fontfile/filestream.h"
#include "core/fontfile/savepipeline.h"
#include "core/render/cellmeasure.h"
#include "core/render/strikes.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QThreadPool>

namespace {

const QString Command = QStringLiteral("make");

using namespace SettingLimits;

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

// The font as the font dialog would give it, or as a font file's
// description has it.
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

    return recordedFont(font, pointSize);
}

// A font without outlines has its own sizes: the nearest strike is drawn,
// and the file records that size.
void snapToStrike(FontSettings *s, QStringList *notes)
{
    const int strike = nearestStrike(s->font, s->pointSize);
    if (strike == s->pointSize || strike < MinPointSize || strike > MaxPointSize)
        return;
    *notes << QStringLiteral("\"%1\" has no strike of %2 pixels; the nearest, %3, is used.")
                       .arg(s->font.family())
                       .arg(s->pointSize)
                       .arg(strike);
    s->pointSize = strike;
    s->font = recordedFont(s->font, strike);
}

FontSettings requestedSettings(const QCommandLineParser &parser, QStringList *notes)
{
    FontSettings s;
    requiredValue(parser, QStringLiteral("size"), QStringLiteral("--size 8"));
    s.pointSize = numberOption(parser, QStringLiteral("size"), 0, MinPointSize, MaxPointSize);
    parseRange(requiredValue(parser, QStringLiteral("range"), QStringLiteral("--range 32-126")),
               &s.startChar, &s.endChar);
    s.font = requestedFont(parser, s.pointSize);
    snapToStrike(&s, notes);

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

// The settings as the editor settles them before a save, with the cell
// measured over the range; what settling changed is said in notes.
vkf::ExportSettings settledExportSettings(const FontSettings &asked, QStringList *notes)
{
    const QSize cell = measureCell(asked.font, asked.pointSize, asked.startChar, asked.endChar,
                                   asked.antialias);
    SettlingNotes settling;
    const FontSettings settled = settledSettings(asked, cell, &settling);
    if (settling.mergeOrSharpenDropped)
        *notes << QStringLiteral("--merge and --sharpen act on anti-aliased characters only "
                                 "and are dropped without --antialias.");
    const std::pair<const char *, SettlingNotes::Lowered> trims[] = {
        {"left", settling.left}, {"right", settling.right}, {"top", settling.top},
        {"bottom", settling.bottom}};
    for (const auto &[side, lowered] : trims) {
        if (lowered.asked >= 0)
            *notes << QStringLiteral("the %1 trim is lowered from %2 to %3, half the cell.")
                          .arg(QLatin1String(side)).arg(lowered.asked).arg(lowered.kept);
    }
    return exportSettingsOf(settled, cell);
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
        {QStringLiteral("from"),
         QStringLiteral("Import a BDF or PCF font instead: every glyph a custom character."),
         QStringLiteral("FONT.bdf")},
        {QStringLiteral("list-sizes"), QStringLiteral("List the strikes of the --font and stop.")},
    });
    if (!parseCommand(parser, Command,
                      QStringLiteral("--font FAMILY --size POINTS --range START-END [options] -o OUT.vkf\n"
                                     "       vkftool make --from FONT.bdf -o OUT.vkf"),
                      arguments))
        return 0;
    if (parser.isSet(QStringLiteral("list-sizes"))) {
        printOut(strikeList(requestedFont(parser, 12)) + QLatin1Char('\n'));
        return 0;
    }
    if (parser.isSet(QStringLiteral("from"))) {
        for (const char *option : {"font", "style", "size", "range"}) {
            if (parser.isSet(QLatin1String(option)))
                usageError(QStringLiteral("--from takes the font's own sizes and codes, so --%1 is not "
                                          "understood with it.").arg(QLatin1String(option)));
        }
        return runMakeFrom(parser.value(QStringLiteral("from")),
                           requiredValue(parser, QStringLiteral("output"), QStringLiteral("-o OUT.vkf")));
    }
    if (!parser.positionalArguments().isEmpty())
        usageError(QStringLiteral("make takes no argument besides its options, so \"%1\" is not understood.")
                       .arg(parser.positionalArguments().first()));
    const QString output = requiredValue(parser, QStringLiteral("output"), QStringLiteral("-o OUT.vkf"));

    QStringList notes;
    const vkf::ExportSettings settings = settledExportSettings(requestedSettings(parser, &notes), &notes);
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
