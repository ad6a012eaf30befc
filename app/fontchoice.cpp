#include "app/fontchoice.h"

#include <QEvent>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QLineEdit>
#include <QListView>

namespace {

// Notes a press or a key on the dialog's style list or field: the user
// chose a style.
class StyleChoiceWatch : public QObject
{
public:
    explicit StyleChoiceWatch(QFontDialog &dialog)
    {
        // The dialog's lists and fields come in the order family, style, size.
        const QList<QListView *> lists = dialog.findChildren<QListView *>();
        const QList<QLineEdit *> fields = dialog.findChildren<QLineEdit *>();
        if (lists.size() > 1) {
            lists.at(1)->installEventFilter(this);
            lists.at(1)->viewport()->installEventFilter(this);
        }
        if (fields.size() > 1)
            fields.at(1)->installEventFilter(this);
    }
    bool chosen() const { return styleChosen; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress)
            styleChosen = true;
        return QObject::eventFilter(watched, event);
    }

private:
    bool styleChosen = false;
};

int regularity(const QString &family, const QString &style)
{
    // Upright before slanted, then the weight nearest normal, then the usual names.
    const int slanted = QFontDatabase::italic(family, style) ? 1000 : 0;
    const int weight = qAbs(QFontDatabase::weight(family, style) - int(QFont::Normal));
    static const QStringList usual = {QStringLiteral("Regular"), QStringLiteral("Book"),
                                      QStringLiteral("Roman"), QStringLiteral("Normal")};
    const int named = usual.contains(style, Qt::CaseInsensitive) ? 0 : 1;
    return slanted + 2 * weight + named;
}

} // namespace

QFont regularFaceOf(const QFont &font)
{
    const QString family = font.family();
    const QStringList styles = QFontDatabase::styles(family);
    if (styles.isEmpty())
        return font;
    QString best = styles.first();
    for (const QString &style : styles) {
        if (regularity(family, style) < regularity(family, best))
            best = style;
    }
    QFont regular = QFontDatabase::font(family, best, font.pointSize());
    regular.setUnderline(font.underline());
    regular.setStrikeOut(font.strikeOut());
    return regular;
}

bool chooseFontInDialog(QWidget *parent, const QFont &initial, QFont *chosen)
{
    QFontDialog dialog(initial, parent);
    const StyleChoiceWatch watch(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *chosen = dialog.selectedFont();
    if (chosen->family() != initial.family() && !watch.chosen())
        *chosen = regularFaceOf(*chosen);
    return true;
}

QString familyAndStyle(const QFont &font)
{
    const QString style = font.styleName().isEmpty() ? QFontInfo(font).styleName() : font.styleName();
    return style.isEmpty() ? font.family() : font.family() + QLatin1Char(' ') + style;
}
