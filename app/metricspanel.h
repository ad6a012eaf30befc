#pragma once

#include "core/document/fontdocument.h"

#include <QObject>

class QLabel;

// The labels of the Metrics group and the font's name.
struct MetricsLabels
{
    QLabel *font = nullptr;
    QLabel *charSize = nullptr;
    QLabel *lcdSizeCaption = nullptr;
    QLabel *lcdSize = nullptr;
    QLabel *bordersLeftRight = nullptr;
    QLabel *bordersTopBottom = nullptr;
};

// Shows the cell, how many cells fit on the screen and the borders left
// over, with the characters that set the cell and, where the cell does not
// fit, the trims that would make it fit.
class MetricsPanel : public QObject
{
    Q_OBJECT

public:
    MetricsPanel(FontDocument *document, const MetricsLabels &labels, QObject *parent);

    void showMetrics();

private:
    void showCellSetters();
    void showScreenFit(const LcdLayout &layout);

    FontDocument *document;
    MetricsLabels labels;
};
