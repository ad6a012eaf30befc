#include "app/fontchoice.h"

#include "core/render/strikes.h"

#include <QEvent>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QStringListModel>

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

// Qt lists one size for a face of several strikes (a bitmap OpenType
// font), and the dialog would take it: the size list offers the strikes
// instead, and the size goes to the nearest.
class StrikeSizes : public QObject
{
public:
    StrikeSizes(QFontDialog &dialog, int initialSize) : asked(initialSize)
    {
        const QList<QListView *> lists = dialog.findChildren<QListView *>();
        const QList<QLineEdit *> fields = dialog.findChildren<QLineEdit *>();
        if (lists.size() < 3 || fields.size() < 3)
            return;
        sizeList = lists.at(2);
        sizeField = fields.at(2);
        connect(&dialog, &QFontDialog::currentFontChanged, this, [this](const QFont &font) { follow(font); });
        // A family typed or picked changes the dialog's lists without a new
        // current font until a style or size is picked.
        QListView *families = lists.at(0);
        QListView *styles = lists.at(1);
        // Connected after the dialog's own: its lists are up to date here.
        const auto followFamily = [this, &dialog, families, styles] {
            QFont font = dialog.currentFont();
            const QString family = families->currentIndex().data().toString();
            if (!family.isEmpty() && family != font.family()) {
                font.setFamily(family);
                font.setStyleName(styles->currentIndex().data().toString());
            }
            follow(font);
        };
        connect(fields.at(0), &QLineEdit::textChanged, this, followFamily);
        connect(families->selectionModel(), &QItemSelectionModel::currentChanged, this, followFamily);
        follow(dialog.currentFont());
    }

private:
    void follow(const QFont &font)
    {
        auto *model = qobject_cast<QStringListModel *>(sizeList->model());
        if (following || !model)
            return;
        const QList<int> sizes = strikeSizes(font);
        const int size = sizeField->text().toInt();
        if (sizes.isEmpty()) {
            if (size > 0)
                asked = size;
            return;
        }
        // The one size Qt lists is its own choice, not the user's.
        const QString family = font.family();
        const bool qtsOwn = QFontDatabase::pointSizes(family, QFontDatabase::styleString(font)).contains(size)
                            && !sizes.contains(size);
        if (size > 0 && !qtsOwn)
            asked = size;
        const int strike = nearestStrike(font, asked);
        QStringList texts;
        for (int each : sizes)
            texts << QString::number(each);
        following = true;
        if (model->stringList() != texts)
            model->setStringList(texts);
        sizeList->setCurrentIndex(model->index(int(sizes.indexOf(strike))));
        if (sizeField->text() != QString::number(strike))
            sizeField->setText(QString::number(strike));
        following = false;
    }

    QListView *sizeList = nullptr;
    QLineEdit *sizeField = nullptr;
    int asked = 0;
    bool following = false;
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
    // Shown with its face named: without a style name (a file's font, a
    // font of vkftool) the dialog selects the family's first slanted style.
    QFont shown = initial;
    if (shown.styleName().isEmpty())
        shown.setStyleName(QFontInfo(initial).styleName());
    QFontDialog dialog(shown, parent);
    const StyleChoiceWatch watch(dialog);
    const StrikeSizes strikes(dialog, initial.pointSize());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *chosen = dialog.selectedFont();
    if (watch.chosen())
        return true;
    if (chosen->family() != initial.family()) {
        *chosen = regularFaceOf(*chosen);
    } else {
        // The face untouched: the one in use, at the size and with the
        // effects chosen.
        QFont kept = initial;
        kept.setPointSize(chosen->pointSize());
        kept.setUnderline(chosen->underline());
        kept.setStrikeOut(chosen->strikeOut());
        *chosen = kept;
    }
    return true;
}

QString familyAndStyle(const QFont &font)
{
    const QString style = font.styleName().isEmpty() ? QFontInfo(font).styleName() : font.styleName();
    return style.isEmpty() ? font.family() : font.family() + QLatin1Char(' ') + style;
}
