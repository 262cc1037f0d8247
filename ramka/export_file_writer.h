// A text file written line by line in its encoding: lines are encoded and written in blocks as
// they come, so a file of any length needs no more memory than a block. The new file takes the
// place of an old one only when it is complete.
#pragma once

#include "platform/rtl/textfile.h"

#include <QSaveFile>
#include <QString>
#include <string>
#include <string_view>

namespace ramka {

class ExportFileWriter
{
public:
    ExportFileWriter(const QString &path, rtl::TextEncoding encoding);
    ~ExportFileWriter();
    ExportFileWriter(const ExportFileWriter &) = delete;
    ExportFileWriter &operator=(const ExportFileWriter &) = delete;

    // Opens the new file and writes the encoding's byte-order mark. False when it cannot.
    bool open();
    // The line and CR LF.
    void line(const QString &text);
    // A line already in the file's encoding, and CR LF.
    void encodedLine(std::string_view bytes);
    // Whether every character of the lines given so far has its byte in the file's encoding
    // (only the ANSI code page lacks some).
    bool fits();
    // Writes what is left and puts the file in place. False when any write failed.
    bool commit();

private:
    void encodePending();
    void flush();

    QSaveFile m_file;
    rtl::TextEncoding m_encoding;
    QString m_pending; // lines not yet encoded
    std::string m_bytes; // encoded, not yet written
    bool m_failed = false;
    bool m_lost = false; // a character became '?'
};

} // namespace ramka
