#pragma once

#include <QStringList>

// Each command takes the arguments after its name and returns the exit
// status; failures throw ToolError.
int runMake(const QStringList &arguments);
int runInfo(const QStringList &arguments);
int runPreview(const QStringList &arguments);
int runSheet(const QStringList &arguments);
int runCArray(const QStringList &arguments);
int runBdf(const QStringList &arguments);
int runUnsheet(const QStringList &arguments);
int runFonts(const QStringList &arguments);

// make --from: a BDF or PCF font imported into a font file.
int runMakeFrom(const QString &font, const QString &output);
// "strikes of 12, 14, 16 pixels", or that the font has outlines.
class QFont;
QString strikeList(const QFont &font);
