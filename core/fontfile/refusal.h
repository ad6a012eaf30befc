#pragma once

#include "core/fontfile/vkfformat.h"

#include <QString>

namespace vkf {

// Why a file that open() or parse() refused cannot be read, as one sentence
// that calls it name: "font.vkf is truncated: its header announces 1200
// bytes, but it has only 900." Its figures are those of the bytes already
// read: a pipe or a FIFO read again would give other bytes, or none.
QString refusalSentence(const FontFileData &refused, const QString &name);

// The same for the file at path, read again for the figures where it is a
// regular file; of anything else the sentence gives none.
QString refusalSentence(const QString &path, FileProblem problem, const QString &name);

} // namespace vkf
