#pragma once

#include <QString>

class QCoreApplication;

// The font file named on the command line, or an empty text. Prints the
// help or the version and ends the program when asked for them.
QString fileFromCommandLine(const QCoreApplication &app);
