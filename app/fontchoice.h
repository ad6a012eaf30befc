#pragma once

#include <QFont>

class QWidget;

// The font dialog, opened on initial. A family chosen without a style
// chosen with it comes in its regular face: the dialog's own pick (an
// oblique one, say, while a family name is typed) would go unnoticed, as the
// window shows only the family. False when cancelled.
bool chooseFontInDialog(QWidget *parent, const QFont &initial, QFont *chosen);

// The family's upright face of normal weight, as the dialog gives it.
QFont regularFaceOf(const QFont &font);

// "DejaVu Sans Oblique": the family and the style of the face the font is.
QString familyAndStyle(const QFont &font);
