/*
 * Flattens a main window into lines of text, a picture and a vector of stored characters, so that
 * an earlier moment of it can be compared with a later one. stateOf takes the snapshot through
 * MainWindowAccess, with controlsOf and tableOf supplying the text; differenceOf walks two
 * snapshots in a fixed order and words the first mismatch. editedWindow builds a window to start
 * from, and its steps are ordered: the custom images take their size from the cell read after the
 * range and options are set.
 */
#include "tests/support/editorstate.h"

#include "app/tablecell.h"
#include "tests/support/testutil.h"
#include "tests/support/windowaccess.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSpinBox>
#include <QTableWidget>

// The lines keep the order of findChildren and are compared by position, so a named control added
// or removed between two snapshots shows at the first line it shifts.
QStringList controlsOf(MainWindow &window)
{
    QStringList lines;
    for (QWidget *w : window.findChildren<QWidget *>()) {
        const QString name = w->objectName();
        // Qt's own inner widgets mirror their owners; dialogs are not the window.
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) || w->window() != &window)
            continue;
        // isHidden() is true only for a widget that is itself hidden. With isVisible() instead,
        // every control of a window not yet shown would count as hidden.
        QString line = name + QLatin1Char(' ') + QString::fromLatin1(w->metaObject()->className())
                       + (w->isEnabled() ? QStringLiteral(" enabled") : QStringLiteral(" disabled"))
                       + (w->isHidden() ? QStringLiteral(" hidden") : QString());
        if (auto *box = qobject_cast<QSpinBox *>(w)) {
            line += QStringLiteral(" value %1 in %2..%3")
                            .arg(box->value())
                            .arg(box->minimum())
                            .arg(box->maximum());
        } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            // Check boxes and push buttons both come here; only a checkable one gets a state after
            // its text.
            line += QStringLiteral(" '%1'").arg(button->text());
            if (button->isCheckable())
                line += button->isChecked() ? QStringLiteral(" checked") : QStringLiteral(" unchecked");
        } else if (auto *label = qobject_cast<QLabel *>(w)) {
            line += QStringLiteral(" '%1'").arg(label->text());
        }
        lines << line;
    }
    return lines;
}

// The first line holds the size and the current cell, then the cells follow row by row. With 3
// columns, row 2, column 1 is entry 1 + 2 * 3 + 1 = 8. The table must not be null; without rows,
// only the first line is returned.
QStringList tableOf(const QTableWidget *table)
{
    QStringList cells;
    cells << QStringLiteral("%1 x %2, current %3 %4")
                     .arg(table->rowCount())
                     .arg(table->columnCount())
                     .arg(table->currentRow())
                     .arg(table->currentColumn());
    for (int r = 0; r < table->rowCount(); ++r) {
        for (int c = 0; c < table->columnCount(); ++c) {
            const QTableWidgetItem *item = table->item(r, c);
            // A place without an item is told apart from an item with an empty text.
            if (!item) {
                cells << QStringLiteral("<none>");
                continue;
            }
            QString text = item->text();
            // Table items are not QObjects, so qobject_cast cannot be used here. A TableCell adds
            // its code, as in "A [65 missing]"; a plain item gives its text alone.
            if (auto *cell = dynamic_cast<const TableCell *>(item))
                text += QStringLiteral(" [%1%2]").arg(cell->code).arg(cell->missing ? " missing" : "");
            cells << text;
        }
    }
    return cells;
}

EditorState stateOf(MainWindow &window)
{
    MainWindowAccess in(window);
    const FontDocument &document = in.document();
    EditorState s;
    s.window << QStringLiteral("font ") + document.currentFont().toString()
             << QStringLiteral("selected %1").arg(in.selectedChar())
             << QStringLiteral("cell %1 x %2").arg(document.maxCharWidth()).arg(document.maxCharHeight())
             << QStringLiteral("borders %1 %2").arg(document.borderLeft()).arg(document.borderTop())
             << QStringLiteral("cursor %1").arg(int(window.cursor().shape()));
    s.controls = controlsOf(window);
    s.table = tableOf(in.ui().charListTW);
    // QPixmap has no comparison of its own, QImage compares pixels.
    s.preview = in.charBox()->pixmap().toImage();
    // Entry c belongs to charAt(c), so the position alone identifies a character and StoredChar
    // carries no code.
    s.store.resize(CharStoreSize);
    for (int c = 0; c < CharStoreSize; ++c) {
        const CharEntry &e = document.charAt(c);
        StoredChar &stored = s.store[size_t(c)];
        stored.custom = e.custom();
        stored.width = e.width;
        stored.hasImage = !e.image.isNull();
        stored.image = e.image; // shared: a later change in place detaches
    }
    return s;
}

namespace {
// Goes on to the end of the longer list, with "<end>" for a line the shorter one lacks: {a, b}
// against {a} reports that 'b' became '<end>'. Equal lists give an empty text.
QString firstDifference(const QStringList &x, const QStringList &y, const char *what)
{
    for (int i = 0; i < qMax(x.size(), y.size()); ++i) {
        const QString left = i < x.size() ? x[i] : QStringLiteral("<end>");
        const QString right = i < y.size() ? y[i] : QStringLiteral("<end>");
        // Passing all three texts to one arg() fills the places in a single pass, so a "%2" inside
        // a control's text is not taken for a place.
        if (left != right)
            return QStringLiteral("%1: '%2' became '%3'").arg(QLatin1String(what), left, right);
    }
    return QString();
}
} // namespace

// Both states must come from stateOf: the store loop reads CharStoreSize entries from each, and a
// default EditorState has none.
QString differenceOf(const EditorState &a, const EditorState &b)
{
    for (const QString &d : {firstDifference(a.window, b.window, "window"),
                             firstDifference(a.controls, b.controls, "control"),
                             firstDifference(a.table, b.table, "table")}) {
        if (!d.isEmpty())
            return d;
    }
    if (a.preview != b.preview)
        return QStringLiteral("the pixel editor's picture changed");
    for (int c = 0; c < CharStoreSize; ++c) {
        const StoredChar &x = a.store[size_t(c)];
        const StoredChar &y = b.store[size_t(c)];
        // The pixels are compared too, but the message gives only whether there is an image. When
        // both sides of it read the same, the pixels are what changed.
        if (x.custom != y.custom || x.width != y.width || x.hasImage != y.hasImage
            || x.image != y.image)
            return QStringLiteral("store entry %1 changed: custom %2, width %3, image %4 became custom %5, width %6, image %7")
                .arg(c)
                .arg(x.custom)
                .arg(x.width)
                .arg(x.hasImage)
                .arg(y.custom)
                .arg(y.width)
                .arg(y.hasImage);
    }
    return QString();
}

std::unique_ptr<MainWindow> editedWindow()
{
    auto window = makeDejaVuWindow(10);
    MainWindowAccess in(*window);
    Ui_MainWindow &ui = in.ui();
    setRange(ui, 40, 200);
    setOptions(ui, {false, false, false, false, false}, {2, 2, 2, 2}, 2, 3);
    FontDocument &document = in.document();
    // Read only now, after the range, trims and spacing are set, so that the patterns below match
    // the cell these leave.
    const int width = document.maxCharWidth();
    const int height = document.maxCharHeight();
    // The three codes lie within 40..200. Seeds and widths all differ, so that characters
    // exchanged with one another would show: the top left pixel is gray 19, 38 and 57 for seeds 1,
    // 2 and 3.
    makeCustom(document, 65, patternImage(width, height, 1), 3);
    makeCustom(document, 122, patternImage(width, height, 2), 4);
    makeCustom(document, 150, patternImage(width, height, 3), 5);
    in.table().charSelected(1, 3);
    return window;
}
