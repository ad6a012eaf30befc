#include "core/fontfile/filepath.h"

#include <QFile>

namespace vkf {

namespace {

// The code units that stand for single bytes of no valid UTF-8.
constexpr char16_t EscapedByte = 0xdc00;

// Whether the code unit at of text stands for a byte: alone, not the second
// half of a character beyond the BMP.
bool isEscapedByte(const QString &text, qsizetype at)
{
    const char16_t code = text.at(at).unicode();
    return code >= EscapedByte + 0x80 && code <= EscapedByte + 0xff
           && !(at > 0 && text.at(at - 1).isHighSurrogate());
}

bool isContinuation(uchar byte)
{
    return (byte & 0xc0) == 0x80;
}

// The length of the valid UTF-8 sequence at data (size bytes left) and its
// code point, or 0 where none begins.
int sequenceAt(const uchar *data, qsizetype size, char32_t *code)
{
    const uchar lead = data[0];
    int length = 0;
    char32_t value = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        *code = lead;
        return 1;
    } else if ((lead & 0xe0) == 0xc0) {
        length = 2;
        value = lead & 0x1f;
        least = 0x80;
    } else if ((lead & 0xf0) == 0xe0) {
        length = 3;
        value = lead & 0x0f;
        least = 0x800;
    } else if ((lead & 0xf8) == 0xf0) {
        length = 4;
        value = lead & 0x07;
        least = 0x10000;
    } else {
        return 0;
    }
    if (size < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if (!isContinuation(data[i]))
            return 0;
        value = value << 6 | (data[i] & 0x3f);
    }
    // Overlong forms, surrogates and what lies beyond Unicode are not UTF-8.
    if (value < least || (value >= 0xd800 && value <= 0xdfff) || value > 0x10ffff)
        return 0;
    *code = value;
    return length;
}

} // namespace

FilePath::FilePath(const QString &name) : bytes(QFile::encodeName(name)) {}

FilePath FilePath::fromNative(const QByteArray &bytes)
{
    FilePath path;
    path.bytes = bytes;
    return path;
}

QString argumentText(const QByteArray &argument)
{
    QString text;
    text.reserve(argument.size());
    const auto *data = reinterpret_cast<const uchar *>(argument.constData());
    const qsizetype size = argument.size();
    for (qsizetype at = 0; at < size;) {
        char32_t code = 0;
        const int length = sequenceAt(data + at, size - at, &code);
        if (length == 0) {
            text += QChar(char16_t(EscapedByte + data[at]));
            ++at;
            continue;
        }
        const char32_t one[] = {code};
        text += QString::fromUcs4(one, 1);
        at += length;
    }
    return text;
}

QByteArray argumentBytes(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    qsizetype from = 0;
    for (qsizetype at = 0; at <= text.size(); ++at) {
        const bool escaped = at < text.size() && isEscapedByte(text, at);
        if (!escaped && at < text.size())
            continue;
        bytes += QStringView(text).mid(from, at - from).toUtf8();
        if (escaped)
            bytes += char(text.at(at).unicode() - EscapedByte);
        from = at + 1;
    }
    return bytes;
}

QString escapedText(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar c = text.at(at);
        const char16_t code = c.unicode();
        if (c == QLatin1Char('\\'))
            shown += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            shown += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            shown += QStringLiteral("\\r");
        else if (c == QLatin1Char('\t'))
            shown += QStringLiteral("\\t");
        else if (code < 0x20 || (code >= 0x7f && code < 0xa0))
            shown += QStringLiteral("\\x%1").arg(int(code), 2, 16, QLatin1Char('0'));
        else if (isEscapedByte(text, at))
            shown += QStringLiteral("\\x%1").arg(int(code - EscapedByte), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

qsizetype firstNonUtf8Byte(const QByteArray &bytes, uchar *byte)
{
    // argumentText() keeps each such byte as a code unit of its own, which
    // valid UTF-8 never gives; the text before it is the bytes themselves.
    const QString text = argumentText(bytes);
    for (qsizetype at = 0; at < text.size(); ++at) {
        const char16_t unit = text.at(at).unicode();
        if (unit >= 0xdc80 && unit <= 0xdcff && !(at > 0 && text.at(at - 1).isHighSurrogate())) {
            const qsizetype offset = text.left(at).toUtf8().size();
            *byte = uchar(bytes.at(offset));
            return offset;
        }
    }
    return -1;
}

} // namespace vkf
