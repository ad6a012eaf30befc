#pragma once

#include <QString>

// The installed family of that name, whatever its case; empty when none is:
// Qt would quietly draw a substitute.
QString installedFamily(const QString &family);
