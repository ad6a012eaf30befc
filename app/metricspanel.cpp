/*
 * Writes the document's layout into a set of labels, with tooltips that explain the numbers. A
 * change of the settings or the cell leads to showMetrics, which sets the texts and then has
 * showCellSetters and showScreenFit do the tooltips and the warning colour. Each refresh reads the
 * document anew and no result is kept between refreshes, so every branch must also reset what an
 * earlier one may have set. The label pointers are used unchecked and must all be set.
 */
#include "app/metricspanel.h"

#include "app/fontchoice.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPalette>

namespace {

// Looks texts up in the MainWindow context, so their translations have to be filed there and not
// under this class.
QString windowText(const char *source)
{
    return QCoreApplication::translate("MainWindow", source);
}

// The two trims of one axis raised by need pixels together, half each as
// far as their limit allows. Both stay within the limit exactly when the
// trims can take off that much.
std::pair<int, int> raisedTrims(int first, int second, int need, int limit)
{
    // An odd pixel goes to the first trim: 1 and 2 raised by 5 give 4 and 4. With a limit of 4, 3
    // and 0 raised by 4 give 5 and 2, then 4 and 3 once the excess has moved over.
    int a = first + (need + 1) / 2;
    int b = second + need / 2;
    if (a > limit) {
        b += a - limit;
        a = limit;
    }
    // What is too much for the second goes back to the first, even past the limit. That is how
    // callers learn it cannot be done: 0 and 0 raised by 10 with limit 4 end as 6 and 4.
    if (b > limit) {
        a += b - limit;
        b = limit;
    }
    return {a, b};
}

// "U+00C6 "Æ"": the code as Unicode writes it, then the character itself.
QString codeAndCharacter(int code)
{
    // Pads to at least four digits, so 198 becomes 00C6. Both values go in with one arg call,
    // which does not search the inserted text for place markers.
    return QStringLiteral("U+%1 \"%2\"")
        .arg(QString::number(code, 16).toUpper().rightJustified(4, QLatin1Char('0')),
             QString(QChar(char16_t(code))));
}

} // namespace

// Only connects: the labels stay as they are until the first matching change or a direct call of
// showMetrics.
MetricsPanel::MetricsPanel(FontDocument *document, const MetricsLabels &labels, QObject *parent)
    : QObject(parent), document(document), labels(labels)
{
    connect(document, &FontDocument::changed, this, [this](FontDocument::Changes what) {
        if (what & (FontDocument::SettingsChange | FontDocument::CellChange))
            showMetrics();
    });
}

void MetricsPanel::showMetrics()
{
    const LcdLayout layout = document->layout();
    labels.font->setText(document->currentFont().family());
    // The text is the family alone: the face's style shows here.
    labels.font->setToolTip(windowText("%1, %2 points")
                                .arg(familyAndStyle(document->currentFont()))
                                .arg(document->settings().pointSize));
    labels.charSize->setText(windowText("%1 x %2").arg(layout.cellWidth).arg(layout.cellHeight));
    labels.lcdSizeCaption->setText(document->settings().proportional ? windowText("Minimum LCD Size (chars)")
                                                                     : windowText("LCD Size (chars)"));
    labels.lcdSize->setText(windowText("%1 columns, %2 rows").arg(layout.columns).arg(layout.rows));
    labels.bordersLeftRight->setText(
        windowText("left: %1 right: %2").arg(layout.borderLeft).arg(layout.borderRight));
    labels.bordersTopBottom->setText(
        windowText("top: %1 bottom: %2").arg(layout.borderTop).arg(layout.borderBottom));
    showCellSetters();
    showScreenFit(layout);
}

void MetricsPanel::showCellSetters()
{
    const MeasuredCell &measured = document->measuredCell();
    // The size shown is the document's cell, which may differ from the latest measurement.
    const QSize cell = document->cell();
    // The codes belong to the latest measurement only while it is the cell.
    const bool known = measured.size == cell && measured.widestCode >= 0 && measured.tallestCode >= 0;
    // Clears the tooltip, or it would go on naming the characters of an earlier cell.
    if (!known) {
        labels.charSize->setToolTip(QString());
        return;
    }
    labels.charSize->setToolTip(windowText("Widest character: %1, %2 pixels wide")
                                    .arg(codeAndCharacter(measured.widestCode))
                                    .arg(cell.width())
                                + QLatin1Char('\n')
                                + windowText("Tallest character: %1, %2 pixels high")
                                      .arg(codeAndCharacter(measured.tallestCode))
                                      .arg(cell.height()));
}

void MetricsPanel::showScreenFit(const LcdLayout &layout)
{
    // Pixels by which one cell with its spacing exceeds the screen; zero or less means that at
    // least one fits along that axis.
    const int tooWide = layout.columnPitch - LcdWidth;
    const int tooHigh = layout.rowPitch - LcdHeight;
    QLabel *label = labels.lcdSize;
    if (tooWide <= 0 && tooHigh <= 0) {
        // A default palette drops the red of an earlier warning and lets the label inherit its
        // colours again.
        label->setPalette(QPalette());
        label->setToolTip(QString());
        return;
    }
    QPalette warning = label->palette();
    warning.setColor(QPalette::WindowText, Qt::red);
    label->setPalette(warning);

    const FontSettings &s = document->settings();
    const LcdTrims &trims = s.trims;
    const bool spaced = s.spaceRight != 0 || s.spaceBelow != 0;
    QStringList lines;
    lines << (spaced ? windowText("The character cell %1 x %2 with its spacing is larger than the %3 x %4 screen.")
                     : windowText("The character cell %1 x %2 is larger than the %3 x %4 screen."))
                 .arg(layout.columnPitch)
                 .arg(layout.rowPitch)
                 .arg(LcdWidth)
                 .arg(LcdHeight);
    // Each axis is judged by itself, so the tooltip may gain advice for one, for both or for
    // neither when the trims cannot take off enough.
    if (tooWide > 0) {
        const int limit = maxTrimFor(document->maxCharWidth());
        const auto [left, right] = raisedTrims(trims.left, trims.right, tooWide, limit);
        if (left <= limit && right <= limit)
            lines << windowText("Trims of left %1 and right %2 would make it narrow enough.").arg(left).arg(right);
    }
    if (tooHigh > 0) {
        const int limit = maxTrimFor(document->maxCharHeight());
        const auto [top, bottom] = raisedTrims(trims.top, trims.bottom, tooHigh, limit);
        if (top <= limit && bottom <= limit)
            lines << windowText("Trims of top %1 and bottom %2 would make it low enough.").arg(top).arg(bottom);
    }
    label->setToolTip(lines.join(QLatin1Char('\n')));
}
