#pragma once

#include <QString>

// The font file named on the command line, or an empty text. Prints the
// help or the version and ends the program when asked for them, and ends it
// too on a file name that cannot be opened by its bytes. recover, when
// given, tells whether --recover asks for the recovery copies without the
// question.
QString fileFromCommandLine(int argc, char *argv[], bool *recover = nullptr);
