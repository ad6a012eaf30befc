#pragma once

#include "core/fontfile/filepath.h"
#include "core/fontfile/filestream.h"
#include "core/fontfile/vkfformat.h"

#include <QCommandLineParser>
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>

// What ends a command: one sentence for standard error and the exit status.
struct ToolError
{
    QString message;
    int status = 1;
};

constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

[[noreturn]] void fail(const QString &sentence);
[[noreturn]] void usageError(const QString &sentence);

// A line on standard error that does not end the command. Its control
// characters and the bytes of names that are not UTF-8 are escaped, as
// vkf::escapedText() does, so that no name or text given can reach the
// terminal as a command to it.
void note(const QString &command, const QString &text);
void printOut(const QString &text);

// Parses a command's arguments with --help added. Returns false when the
// help was asked for and printed, so that the command ends there.
bool parseCommand(QCommandLineParser &parser, const QString &command, const QString &synopsis,
                  const QStringList &arguments);

// The one FILE argument of the commands that read a font file.
QString singleFileArgument(const QCommandLineParser &parser);
QString requiredValue(const QCommandLineParser &parser, const QString &option,
                      const QString &example);

// A whole number in decimal or with a 0x prefix in hexadecimal.
bool parseNumber(const QString &text, int *value);
int numberOption(const QCommandLineParser &parser, const QString &option, int fallback,
                 int minimum, int maximum);

// The file an argument names, with every byte it was given.
vkf::FilePath pathArgument(const QString &argument);

// Opens and checks a font file, reading its header and status bytes; fails
// with a sentence that says what is wrong with it.
vkf::FontFileData readFontFile(const QString &path);

// The whole of a file an argument names, read by its bytes; fails with a
// sentence naming the file and the cause, or when it goes on past limit
// bytes (a device, a pipe that does not end), longer than any of kind.
QByteArray readInputFile(const QString &path, qint64 limit, const QString &kind);

// Writes beside the file and replaces it once complete, so that a failure
// leaves nothing behind and an existing file unchanged.
void writeOutput(const QString &path, const QByteArray &bytes);
// The same for bytes that produce streams as they make them.
void writeOutput(const QString &path, const std::function<bool(vkf::FileStream &)> &produce);
void writePng(const QString &path, const QImage &image);

// "%1 (0x%2)" as the editor's table labels its rows.
QString rowLabel(int code);
// The names of the options bits, in the order of the file's bits.
QStringList optionNames(quint8 options);
