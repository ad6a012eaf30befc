// Writes each input as a file, with holes where it has whole blocks of
// zeros, opens it by its path as the editor and vkftool do (reading around
// the holes), and checks every answer against the reader of the same bytes
// in memory.

#include "core/fontfile/filepath.h"
#include "core/fontfile/filestream.h"
#include "core/fontfile/vkfformat.h"

#include <QByteArray>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace {

// Empty until the first input needs it, then the name of one file that later inputs overwrite.
QByteArray scratchName;

// Runs at exit before scratchName is destroyed, because it is registered after that global was
// constructed.
void removeScratch()
{
    ::unlink(scratchName.constData());
}

// On a tmpfs where there is one: it keeps holes, and costs no disk.
const QByteArray &scratchFile()
{
    // The name doubles as the flag for the set-up below, so the file is made and removeScratch()
    // registered once per process.
    if (scratchName.isEmpty()) {
        const QByteArray dir = ::access("/dev/shm", W_OK) == 0 ? QByteArray("/dev/shm")
                               : qEnvironmentVariableIsEmpty("TMPDIR") ? QByteArray("/tmp")
                                                                       : qgetenv("TMPDIR");
        scratchName = dir + "/fuzz-vkfopen-XXXXXX";
        // mkstemp() replaces the six X's in scratchName's own buffer, so the name kept is that of
        // the file it created.
        const int handle = ::mkstemp(scratchName.data());
        if (handle < 0) {
            std::perror("fuzz_vkfopen: no scratch file");
            std::abort();
        }
        ::close(handle);
        std::atexit(removeScratch);
    }
    return scratchName;
}

// Ends in abort(), which a fuzzer sees as a crash. Handlers from atexit() don't run then, so the
// scratch file stays behind with the bytes that differed.
[[noreturn]] void differs(const char *what, long at)
{
    std::fprintf(stderr, "fuzz_vkfopen: the opened file and the bytes differ in %s at %ld\n", what, at);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data),
                                                     qsizetype(size));
    {
        // The block closes the file before it is opened again by its path, so no written bytes are
        // still waiting in a buffer. Truncate drops the tail of a longer earlier input.
        QFile out(QFile::decodeName(scratchFile()));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || !vkf::writeWithHoles(out, bytes)) {
            std::perror("fuzz_vkfopen: cannot write the scratch file");
            std::abort();
        }
    }
    vkf::FontFileData parsed;
    vkf::FontFileData opened;
    const bool accepted = parsed.parse(bytes);
    // Both readers must agree on refused inputs too, down to the problem they report, so this
    // comes before the early return.
    if (opened.open(vkf::FilePath::fromNative(scratchFile())) != accepted
        || opened.problem() != parsed.problem())
        differs("the refusal", long(opened.problem()));
    if (opened.size() != parsed.size() || opened.firstBytes() != parsed.firstBytes())
        differs("the size or the first bytes", long(opened.size()));
    if (!accepted)
        return 0;
    const vkf::FontFileHeader &header = parsed.header();
    // Comparing the encoded headers covers every field the encoding holds in one step.
    if (vkf::encodeHeader(opened.header()) != vkf::encodeHeader(header))
        differs("the header", 0);
    // Goes one code past each end of the half-open range: for 32 to 40 it asks for 31 to 40, where
    // 31 and 40 have no record. The int keeps a start of 0 from wrapping, giving -1.
    for (int code = header.startChar - 1; code <= header.endChar; ++code) {
        if (opened.status(code) != parsed.status(code) || opened.charWidth(code) != parsed.charWidth(code))
            differs("a status or width byte", code);
        const vkf::CharRecord record = parsed.record(code);
        const vkf::CharRecord read = opened.record(code);
        if (read.status != record.status || read.charWidth != record.charWidth
            || read.pixels != record.pixels)
            differs("a record", code);
        if (record.holdsCharacter() && opened.recordImage(code) != parsed.recordImage(code))
            differs("a record's image", code);
    }
    // What c-array embeds.
    QByteArray whole(qsizetype(size), Qt::Uninitialized);
    if (!opened.readBytes(0, whole.data(), whole.size()) || whole != bytes)
        differs("the bytes read back", 0);
    return 0;
}
