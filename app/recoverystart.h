#pragma once

#include "core/document/recoverycopy.h"

#include <QMessageBox>

#include <memory>
#include <vector>

class MainWindow;
class QWidget;

// The recovery copies left by editors that ended without saving, and the
// question about them at start.
namespace recoverystart {

enum class Answer { Recover, Discard, Later };

// The buttons of the question: Open is "Recover", Discard, and Ignore is
// "Later", which Escape and closing the box answer too.
constexpr QMessageBox::StandardButton RecoverButton = QMessageBox::Open;
constexpr QMessageBox::StandardButton DiscardButton = QMessageBox::Discard;
constexpr QMessageBox::StandardButton LaterButton = QMessageBox::Ignore;

// One line of the question for a copy: the file or "the new font", when
// the copy was made, and its custom characters.
QString describe(const recovery::CopySummary &summary);

// Asks once about all the copies.
Answer ask(const std::vector<recovery::FoundCopy> &copies, QWidget *parent = nullptr);

// Opens each copy in a window of its own, as a modified document with its
// file at hand; the window's autosaver takes over the copy. A copy that
// cannot be read is kept aside and named in the sentences given back.
std::vector<std::unique_ptr<MainWindow>> openCopies(std::vector<recovery::FoundCopy> copies,
                                                    QStringList *problems);

// At start: the copies in the folder that no running editor holds, asked
// about (or recovered without asking), with every problem shown. Gives the
// windows of the recovered copies.
std::vector<std::unique_ptr<MainWindow>> recoverAtStart(const QString &folder, bool withoutAsking);

} // namespace recoverystart
