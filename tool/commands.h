#pragma once

#include <QStringList>

// Each command takes the arguments after its name and returns the exit
// status; failures throw ToolError.
int runMake(const QStringList &arguments);
int runInfo(const QStringList &arguments);
int runPreview(const QStringList &arguments);
int runSheet(const QStringList &arguments);
int runCArray(const QStringList &arguments);
