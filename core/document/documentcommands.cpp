#include "core/document/documentcommands.h"

#include <QSet>

#include <utility>

namespace {

// The bytes of the before images that the after state does not share: once
// a step is made, the store holds its after state.
qint64 replacedBytes(const std::vector<const QImage *> &before, const std::vector<const QImage *> &after)
{
    QSet<qint64> kept;
    for (const QImage *image : after)
        kept.insert(image->cacheKey());
    qint64 bytes = 0;
    for (const QImage *image : before) {
        if (!image->isNull() && !kept.contains(image->cacheKey())) {
            kept.insert(image->cacheKey());
            bytes += image->sizeInBytes();
        }
    }
    return bytes;
}

} // namespace

CharCommand::CharCommand(FontDocument *document, int code, CharEntry before, CharEntry after,
                         const QString &text, Kind kind, int stroke)
    : DocumentCommand(text), document(document), charCode(code), before(std::move(before)),
      after(std::move(after)), kind(kind), stroke(stroke)
{
    count();
}

void CharCommand::count()
{
    bytes = replacedBytes({&before.image}, {&after.image});
}

void CharCommand::undo()
{
    document->putChar(charCode, before);
}

void CharCommand::redo()
{
    document->putChar(charCode, after);
}

bool CharCommand::mergeWith(const QUndoCommand *other)
{
    const auto *next = static_cast<const CharCommand *>(other);
    if (forgotten || next->charCode != charCode || next->kind != kind || next->stroke != stroke)
        return false;
    after = next->after;
    count();
    return true;
}

void CharCommand::forget()
{
    forgotten = true;
    before = CharEntry();
    after = CharEntry();
    bytes = 0;
}

StoreCommand::StoreCommand(FontDocument *document, FontDocument::StoreState before,
                           FontDocument::StoreState after, const QString &text)
    : DocumentCommand(text), document(document), before(std::move(before)), after(std::move(after))
{
    std::vector<const QImage *> replaced;
    std::vector<const QImage *> kept;
    for (const auto &[code, entry] : this->before.entries)
        replaced.push_back(&entry.image);
    for (const auto &[code, entry] : this->after.entries)
        kept.push_back(&entry.image);
    bytes = replacedBytes(replaced, kept);
}

void StoreCommand::undo()
{
    document->putStore(before);
}

void StoreCommand::redo()
{
    document->putStore(after);
}

void StoreCommand::forget()
{
    forgotten = true;
    before = FontDocument::StoreState();
    after = FontDocument::StoreState();
    bytes = 0;
}

SettingsCommand::SettingsCommand(FontDocument *document, FontSettings before, FontSettings after,
                                 FontDocument::Field field, const QString &text)
    : DocumentCommand(text), document(document), before(std::move(before)),
      after(std::move(after)), field(field)
{
}

void SettingsCommand::undo()
{
    document->putSettings(before);
}

void SettingsCommand::redo()
{
    document->putSettings(after);
}

namespace {

// Numbers change a step at a time: one run is one step. A check box's
// every click is a step, and so is every change of the codes kept. No
// default: a new field must say which it is.
bool changesInRuns(FontDocument::Field field)
{
    using Field = FontDocument::Field;
    switch (field) {
    case Field::PointSize:
    case Field::Start:
    case Field::End:
    case Field::TrimTop:
    case Field::TrimBottom:
    case Field::TrimLeft:
    case Field::TrimRight:
    case Field::SpaceRight:
    case Field::SpaceBelow:
        return true;
    case Field::Antialias:
    case Field::Merge:
    case Field::Sharpen:
    case Field::Proportional:
    case Field::Center:
    case Field::CodeSet:
        return false;
    }
    return false;
}

} // namespace

bool SettingsCommand::mergeWith(const QUndoCommand *other)
{
    const auto *next = static_cast<const SettingsCommand *>(other);
    if (!changesInRuns(field) || next->field != field)
        return false;
    after = next->after;
    // A run back where it started is no step at all.
    setObsolete(after == before);
    return true;
}
