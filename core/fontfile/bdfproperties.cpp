/*
 * Turns bytes and code lists into property text and back. Percent coding keeps a value in
 * printable ASCII without quotes. Code lists shrink to runs, cut into pieces that each parse on
 * their own, so a reader can pass them one by one to the parser, which appends to one list.
 */
#include "core/fontfile/bdfproperties.h"

#include <QList>

namespace vkf::bdfprop {

QByteArray fontCodesName(int piece)
{
    return piece <= 1 ? QByteArray(FontCodes) : QByteArray(FontCodes) + '_' + QByteArray::number(piece);
}

QByteArray percentEncoded(const QByteArray &bytes)
{
    QByteArray out;
    for (const char c : bytes) {
        const uchar u = uchar(c);
        // '%' is escaped too, or a literal "%41" would decode to "A".
        if (u >= 0x20 && u < 0x7f && c != '"' && c != '%')
            out += c;
        else
            out += '%' + QByteArray::number(u, 16).rightJustified(2, '0').toUpper();
    }
    return out;
}

QByteArray percentDecoded(const QByteArray &text)
{
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        bool ok = false;
        // A '%' without a readable hex pair after it stays as it is: "100%" decodes to itself.
        const int value = text[i] == '%' && i + 2 < text.size()
                              ? text.mid(i + 1, 2).toInt(&ok, 16)
                              : 0;
        if (ok) {
            out += char(value);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::vector<QByteArray> codeRuns(const std::vector<int> &codes)
{
    std::vector<QByteArray> pieces;
    QByteArray piece;
    for (std::size_t i = 0; i < codes.size();) {
        std::size_t last = i;
        // Codes must ascend without repeats: 32, 33, 34, 160 give "32-34 160", but a repeated code
        // starts a new run.
        while (last + 1 < codes.size() && codes[last + 1] == codes[last] + 1)
            ++last;
        QByteArray run = QByteArray::number(codes[i]);
        if (last > i)
            run += '-' + QByteArray::number(codes[last]);
        // The 1 counts the joining space; a run is never split between pieces.
        if (!piece.isEmpty() && piece.size() + 1 + run.size() > FontCodesPieceLength) {
            pieces.push_back(piece);
            piece.clear();
        }
        piece += (piece.isEmpty() ? QByteArray() : QByteArray(" ")) + run;
        i = last + 1;
    }
    if (!piece.isEmpty())
        pieces.push_back(piece);
    return pieces;
}

bool parseCodeRuns(const QByteArray &text, std::vector<int> *codes)
{
    for (const QByteArray &run : text.simplified().split(' ')) {
        if (run.isEmpty())
            continue;
        const QList<QByteArray> ends = run.split('-');
        bool okFirst = false;
        bool okLast = false;
        const int first = ends.at(0).toInt(&okFirst);
        const int last = ends.size() == 2 ? ends.at(1).toInt(&okLast) : first;
        // "-5" fails here, its first part being empty. Codes of earlier runs stay in the list on
        // failure.
        if (!okFirst || (ends.size() == 2 && !okLast) || ends.size() > 2 || first < 0 || last < first
            || last > 65535)
            return false;
        for (int code = first; code <= last; ++code)
            codes->push_back(code);
    }
    return true;
}

} // namespace vkf::bdfprop
