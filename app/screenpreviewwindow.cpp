#include "app/screenpreviewwindow.h"

#include "core/lcd/lcdlayout.h"
#include "core/lcd/screenlayout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

const QString TextKey = QStringLiteral("screenPreview/text");
const QString ScaleKey = QStringLiteral("screenPreview/scale");
const QString DefaultText = QStringLiteral("Hello, World!");
constexpr int DefaultScale = 3;
constexpr int MaxScale = 8;

QString codeName(uint code)
{
    const QString hex = QStringLiteral("0x%1").arg(code, 4, 16, QLatin1Char('0'));
    const QString text = QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
    if (code > 0xFFFF || !text.at(0).isPrint())
        return hex;
    return QStringLiteral("'%1' (%2)").arg(text, hex);
}

} // namespace

ScreenPreviewWindow::ScreenPreviewWindow(FontSource source, QWidget *parent)
    : QWidget(parent, Qt::Window), source(std::move(source))
{
    setWindowTitle(tr("Screen Preview"));

    const QSettings settings;
    textEdit = new QPlainTextEdit(this);
    textEdit->setObjectName(QStringLiteral("previewTextTE"));
    textEdit->setPlainText(settings.value(TextKey, DefaultText).toString());
    textEdit->setMaximumHeight(textEdit->fontMetrics().lineSpacing() * 5);

    scaleBox = new QSpinBox(this);
    scaleBox->setObjectName(QStringLiteral("previewScaleSB"));
    scaleBox->setRange(1, MaxScale);
    scaleBox->setSuffix(QStringLiteral(" x"));
    scaleBox->setValue(settings.value(ScaleKey, DefaultScale).toInt());
    auto *scaleLabel = new QLabel(tr("Scale"), this);
    scaleLabel->setBuddy(scaleBox);

    screenLabel = new QLabel;
    screenLabel->setObjectName(QStringLiteral("previewScreenL"));
    screenLabel->setAlignment(Qt::AlignCenter);
    auto *scroll = new QScrollArea(this);
    scroll->setWidget(screenLabel);
    scroll->setWidgetResizable(true);
    scroll->setMinimumSize(LcdWidth * DefaultScale + 24, LcdHeight * DefaultScale + 24);

    notesLabel = new QLabel(this);
    notesLabel->setObjectName(QStringLiteral("previewNotesL"));
    notesLabel->setWordWrap(true);
    notesLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *scaleRow = new QHBoxLayout;
    scaleRow->addWidget(scaleLabel);
    scaleRow->addWidget(scaleBox);
    scaleRow->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(textEdit);
    layout->addLayout(scaleRow);
    layout->addWidget(scroll, 1);
    layout->addWidget(notesLabel);

    connect(textEdit, &QPlainTextEdit::textChanged, this, [this] {
        storeText();
        refresh();
    });
    connect(scaleBox, &QSpinBox::valueChanged, this, [this] {
        storeScale();
        refresh();
    });
}

void ScreenPreviewWindow::fontChanged()
{
    // A hidden window draws when it is shown again.
    if (!isVisible() || refreshPending)
        return;
    refreshPending = true;
    QMetaObject::invokeMethod(this, &ScreenPreviewWindow::refresh, Qt::QueuedConnection);
}

void ScreenPreviewWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refresh();
}

void ScreenPreviewWindow::refresh()
{
    refreshPending = false;
    QString why;
    const std::unique_ptr<ScreenFont> font = source(&why);
    QStringList notes;
    if (font) {
        const TextLayout layout = layoutText(*font, textEdit->toPlainText());
        shownScreen = drawScreen(*font, layout);
        if (!layout.missing.isEmpty()) {
            QStringList names;
            for (uint code : layout.missing)
                names << codeName(code);
            notes << tr("Not in the font, shown as empty cells: %1").arg(names.join(QLatin1String(", ")));
        }
        if (layout.dropped > 0)
            notes << tr("%1 characters of the text do not fit on the screen.").arg(layout.dropped);
    } else {
        shownScreen = QImage(LcdWidth, LcdHeight, QImage::Format_RGB32);
        shownScreen.fill(Qt::white);
        notes << why;
    }
    screenLabel->setPixmap(QPixmap::fromImage(enlargedScreen(shownScreen, scaleBox->value(), true)));
    showNotes(notes);
}

void ScreenPreviewWindow::showNotes(const QStringList &notes)
{
    notesLabel->setText(notes.join(QLatin1Char('\n')));
    notesLabel->setVisible(!notes.isEmpty());
}

void ScreenPreviewWindow::storeText()
{
    QSettings().setValue(TextKey, textEdit->toPlainText());
}

void ScreenPreviewWindow::storeScale()
{
    QSettings().setValue(ScaleKey, scaleBox->value());
}
