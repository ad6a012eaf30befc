#pragma once

#include <QByteArray>
#include <QString>

namespace vkf {

// A file's name as the system has it, byte for byte. Qt takes a name as
// UTF-8 text and turns any byte that is not UTF-8 into U+FFFD, so that
// "\xff.vkf" and "\xfe.vkf" would both name "\xef\xbf\xbd.vkf"; a name from
// a command line is kept as its bytes instead.
class FilePath
{
public:
    FilePath() = default;
    // A name as Qt gives it (a file dialog, a drop), encoded as Qt encodes it.
    FilePath(const QString &name);
    static FilePath fromNative(const QByteArray &bytes);

    const QByteArray &native() const { return bytes; }
    bool isEmpty() const { return bytes.isEmpty(); }

private:
    QByteArray bytes;
};

// A command-line argument as text that keeps every byte: UTF-8 decoded, and
// each byte that is no part of valid UTF-8 held as the code unit U+DC00 plus
// the byte, which valid UTF-8 never gives. argumentBytes() gives the bytes
// back; Qt's own file functions would not, so such text names a file only
// through FilePath::fromNative(argumentBytes(text)).
QString argumentText(const QByteArray &argument);
QByteArray argumentBytes(const QString &text);

// The offset of the first byte of bytes that is no part of valid UTF-8 (and
// that byte in *byte), or -1 when they are all UTF-8.
qsizetype firstNonUtf8Byte(const QByteArray &bytes, uchar *byte);

// Text that a terminal shows as it is: control characters (C0, DEL and C1)
// escaped C-style as \n, \r, \t or \xNN, a byte kept by argumentText() as
// \xNN, and the backslash that all of these begin with as \\.
QString escapedText(const QString &text);

} // namespace vkf
