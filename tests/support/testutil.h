#pragma once

#include "app/tablecell.h"
#include "ui_mainwindow.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QList>
#include <QString>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

// Small helpers that many tests share.

// Marks every text it translates in the window's context, so that a test
// sees which texts go through the translation function.
class MarkingTranslator : public QTranslator
{
public:
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char * = nullptr,
                      int = -1) const override
    {
        if (qstrcmp(context, "MainWindow") != 0)
            return QString();
        return QStringLiteral("<") + QString::fromUtf8(sourceText) + QStringLiteral(">");
    }
};

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && file.write(bytes) == bytes.size() && file.flush();
}

// Before the application exists: the offscreen platform with one screen of
// 3840 x 2160 pixels, described in a file of dir, where its own 800 x 800
// leaves no room beside the window or for a form at 200 %.
inline void useLargeOffscreenScreen(const QTemporaryDir &dir)
{
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    writeFile(config, R"({"screens": [{"name": "large", "x": 0, "y": 0, "width": 3840,
                          "height": 2160, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
}

// Sets the range as a user would, in the order in which no step has to
// correct the start.
inline void setRange(Ui_MainWindow &ui, int start, int end)
{
    if (start >= ui.endSB->value()) {
        ui.endSB->setValue(end);
        ui.startSB->setValue(start);
    } else {
        ui.startSB->setValue(start);
        ui.endSB->setValue(end);
    }
    QCOMPARE(ui.startSB->value(), start);
    QCOMPARE(ui.endSB->value(), end);
}

// The columns of a table of saved settings: the range, the option states,
// the trims and the spacing, as setRange and setOptions take them.
inline void addSettingsColumns()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<bool>("aa");
    QTest::addColumn<bool>("merge");
    QTest::addColumn<bool>("sharpen");
    QTest::addColumn<bool>("proportional");
    QTest::addColumn<bool>("center");
    QTest::addColumn<QList<int>>("trims"); // top, bottom, left, right
    QTest::addColumn<int>("spaceRight");
    QTest::addColumn<int>("spaceBelow");
}

// The option check boxes in the order of the form, then the trims top,
// bottom, left, right and the spacing, each set as a user would.
struct OptionStates
{
    bool antialias, merge, sharpen, proportional, center;
};

inline void setOptions(Ui_MainWindow &ui, const OptionStates &options, const QList<int> &trims,
                       int spaceRight, int spaceBelow)
{
    ui.antialiasCB->setChecked(options.antialias);
    ui.mergeAACB->setChecked(options.merge);
    ui.darkenCB->setChecked(options.sharpen);
    ui.proportionalCB->setChecked(options.proportional);
    ui.centerCB->setChecked(options.center);
    ui.TrimTopSB->setValue(trims[0]);
    ui.TrimBottomSB->setValue(trims[1]);
    ui.TrimLeftSB->setValue(trims[2]);
    ui.TrimRightSB->setValue(trims[3]);
    ui.spaceRightSB->setValue(spaceRight);
    ui.spaceBelowSB->setValue(spaceBelow);
}

// One row of the columns of addSettingsColumns.
struct SavedSettings
{
    int start, end;
    OptionStates options;
    QList<int> trims; // top, bottom, left, right
    int spaceRight, spaceBelow;
};

inline SavedSettings fetchSettings()
{
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(bool, aa);
    QFETCH(bool, merge);
    QFETCH(bool, sharpen);
    QFETCH(bool, proportional);
    QFETCH(bool, center);
    QFETCH(QList<int>, trims);
    QFETCH(int, spaceRight);
    QFETCH(int, spaceBelow);
    return {start, end, {aa, merge, sharpen, proportional, center}, trims, spaceRight, spaceBelow};
}

inline void applySettings(Ui_MainWindow &ui, const SavedSettings &s)
{
    setRange(ui, s.start, s.end);
    setOptions(ui, s.options, s.trims, s.spaceRight, s.spaceBelow);
}

// A cell-sized image that uses every ink level, differently for each seed.
inline QImage patternImage(int width, int height, int seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int gray = (x * 37 + y * 53 + seed * 19) % 256;
            image.setPixel(x, y, qRgb(gray, gray, gray));
        }
    }
    return image;
}

inline TableCell *cellAt(const QTableWidget *table, int row, int column)
{
    return static_cast<TableCell *>(table->item(row, column));
}

// The cell of code wherever the table shows it, or null: a row number does
// not tell a code, since rows without a character may be left out.
inline TableCell *cellOfCode(const QTableWidget *table, int code)
{
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 1; column < table->columnCount(); ++column) {
            TableCell *cell = cellAt(table, row, column);
            if (cell && cell->code == code)
                return cell;
        }
    }
    return nullptr;
}
