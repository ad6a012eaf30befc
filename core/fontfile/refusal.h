#pragma once

#include "core/fontfile/vkfformat.h"

#include <QString>

namespace vkf {

// Why the file at path is not a font file that can be read, as one sentence
// that calls it name: "font.vkf is truncated: its header announces 1200
// bytes, but it has only 900." The file's first bytes are read again for the
// numbers. The editor and vkftool both report refusals with it.
QString refusalSentence(const QString &path, FileProblem problem, const QString &name);

} // namespace vkf
