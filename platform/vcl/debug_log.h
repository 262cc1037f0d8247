// The silent debug.log in the program folder, and the locked append that every log writer of
// the system goes through, so that writers of other threads and processes never mix their lines.
#pragma once

#include <QByteArray>
#include <QString>

namespace vcl {

// Appends under an exclusive lock of the file, in one write where the kernel allows; with
// `ownLine`, a file whose last line lacks its break gets one first. False when not written whole;
// what a failed append wrote (a full disk) is taken back.
// A lock held elsewhere is waited for a few hundred milliseconds at most: then the line stays
// queued, behind any other line that waits, and a thread of the log writes it when the lock
// frees; the caller goes on (true). A program that ends first leaves the lines still queued
// beside the log ("<log>.pending", as writable as the log), and the log's next writer puts them
// in before its own.
// A log is made as writable as the umask lets the program folder's other users write it. A user
// who may not open it gets its lines in a file of the same name under the user's own data and is
// told so once, on standard error.
bool AppendToLog(const QString &path, QByteArray bytes, bool ownLine);

// Leaves the queued lines beside their logs now. Runs by itself when the program exits; a
// program that ends at once (std::_Exit) has Application->RunEndSteps call it.
void KeepHeldBackLogLines();

// Appends one line to debug.log (UTF-8, CR LF):
// "<text> | <function> : <line - 1>   <source's file name> [ <time> ]". Never throws.
void WriteDebugLog(
    const QString &sourceFile, const QString &function, int line, const QString &text);

} // namespace vcl
