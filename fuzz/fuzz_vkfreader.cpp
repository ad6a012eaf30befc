// Feeds arbitrary bytes to the font file reader: every input must either be
// refused or read whole, without reading past its end.

#include "core/fontfile/vkfformat.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data),
                                                     qsizetype(size));
    vkf::FontFileData file;
    if (!file.parse(bytes))
        return 0;
    const vkf::FontFileHeader &header = file.header();
    (void)header.description();
    for (int code = header.startChar; code < header.endChar; ++code) {
        const vkf::CharRecord record = file.record(code);
        if (record.holdsCharacter())
            (void)file.recordImage(code);
    }
    return 0;
}
