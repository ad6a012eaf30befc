/*
 * Finds recovery copies left by an earlier run, asks what to do with them and turns them into open
 * windows. recoverAtStart leads: it scans the folder, gets an answer from ask, then opens, removes
 * or leaves the copies. Problems from the scan and from openCopies gather in one list, reported
 * together at the end. Each copy carries a lock, which passes to the window's autosaver when the
 * copy is opened.
 */
#include "app/recoverystart.h"

#include "app/mainwindow.h"
#include "core/document/autosaver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QLockFile>
#include <QPushButton>

namespace recoverystart {

namespace {

// A free function has no class to supply a translation context, so the texts are looked up under
// Recovery.
QString tr(const char *text)
{
    return QCoreApplication::translate("Recovery", text);
}

void showProblems(const QStringList &problems)
{
    if (problems.isEmpty())
        return;
    QMessageBox box;
    box.setObjectName(QStringLiteral("recoveryProblem"));
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(tr("Recovery Copies"));
    box.setText(tr("Not every recovery copy could be read."));
    box.setInformativeText(problems.join(QLatin1Char('\n')));
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

} // namespace

QString describe(const recovery::CopySummary &summary)
{
    // An empty file name marks a font that was never given a file. Name and folder are filled in
    // by one arg call, so a %2 within a file name stays as it is.
    const QString what = summary.fileName.isEmpty()
                             ? tr("the new font")
                             : tr("%1 (in %2)").arg(QFileInfo(summary.fileName).fileName(),
                                                    QDir::toNativeSeparators(
                                                        QFileInfo(summary.fileName).absolutePath()));
    const QString when = QLocale().toString(summary.written.toLocalTime(), QLocale::ShortFormat);
    const QString count = summary.customCount == 1
                              ? tr("1 custom character")
                              : tr("%1 custom characters").arg(summary.customCount);
    return tr("%1, as of %2, %3").arg(what, when, count);
}

Answer ask(const std::vector<recovery::FoundCopy> &copies, QWidget *parent)
{
    QStringList lines;
    for (const recovery::FoundCopy &copy : copies)
        lines << describe(copy.summary);
    QMessageBox box(parent);
    box.setObjectName(QStringLiteral("recoveryQuestion"));
    box.setIcon(QMessageBox::Question);
    box.setWindowTitle(tr("Recover Unsaved Work"));
    box.setText(copies.size() == 1 ? tr("The editor ended without saving this font:")
                                   : tr("The editor ended without saving these fonts:"));
    box.setInformativeText(lines.join(QLatin1Char('\n'))
                           + QStringLiteral("\n\n")
                           + tr("Recover opens each in a window of its own, with its unsaved "
                                "changes. Later keeps them for the next start."));
    box.setStandardButtons(RecoverButton | DiscardButton | LaterButton);
    box.button(RecoverButton)->setText(tr("&Recover"));
    box.button(DiscardButton)->setText(tr("&Discard"));
    box.button(LaterButton)->setText(tr("&Later"));
    box.setDefaultButton(RecoverButton);
    // Escape or closing the box counts as Later, the answer that changes nothing on disk.
    box.setEscapeButton(LaterButton);
    switch (box.exec()) {
    case RecoverButton:
        return Answer::Recover;
    case DiscardButton:
        return Answer::Discard;
    default:
        return Answer::Later;
    }
}

// Returns a window for each copy that could be read, so there may be fewer than copies, or none.
// problems must not be null, and the caller owns the windows.
std::vector<std::unique_ptr<MainWindow>> openCopies(std::vector<recovery::FoundCopy> copies,
                                                    QStringList *problems)
{
    std::vector<std::unique_ptr<MainWindow>> windows;
    for (recovery::FoundCopy &copy : copies) {
        recovery::ReadResult read = recovery::readCopy(copy.path);
        if (!read.ok) {
            // Done while the lock is still held; it is released only once the copy has been put
            // aside.
            const QString aside = recovery::keepAside(copy.path);
            copy.lock->unlock();
            *problems << tr("The recovery copy of %1 cannot be read: %2. It is kept as %3.")
                             .arg(describe(copy.summary), read.refusal,
                                  QDir::toNativeSeparators(aside.isEmpty() ? copy.path : aside));
            continue;
        }
        auto window = std::make_unique<MainWindow>();
        // The content is restored first, and only then does the autosaver take over the copy.
        window->document()->restoreRecovered(read.state.settings, read.state.chars,
                                             read.state.fileName);
        // Moved from here on: copy must not be used after this.
        window->autosaver()->adopt(std::move(copy));
        windows.push_back(std::move(window));
    }
    return windows;
}

std::vector<std::unique_ptr<MainWindow>> recoverAtStart(const QString &folder, bool withoutAsking)
{
    // Holds the locks of the copies it found for as long as scan lives, unless they are moved out.
    recovery::FolderScan scan = recovery::findUnclaimed(folder);
    QStringList problems = scan.keptAside;
    std::vector<std::unique_ptr<MainWindow>> windows;
    if (!scan.copies.empty()) {
        // With withoutAsking set, everything is recovered and no box opens, so the start does not
        // wait for a user.
        const Answer answer = withoutAsking ? Answer::Recover : ask(scan.copies);
        if (answer == Answer::Recover) {
            windows = openCopies(std::move(scan.copies), &problems);
        } else if (answer == Answer::Discard) {
            for (recovery::FoundCopy &copy : scan.copies)
                recovery::removeCopy(copy);
        }
        // Later: the locks go with the scan, the copies stay.
    }
    if (withoutAsking) {
        // The text goes in as an argument, since a percent sign in a file name would otherwise be
        // read as a format.
        for (const QString &problem : problems)
            qWarning("%s", qPrintable(problem));
    } else {
        showProblems(problems);
    }
    return windows;
}

} // namespace recoverystart
