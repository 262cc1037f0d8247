// Text encodings of the files the system reads and writes.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <string>
#include <string_view>

namespace rtl {

enum class TextEncoding {
    Ansi,      // the Windows code page 1250, no byte-order mark
    Utf8,      // with a byte-order mark
    Utf8NoBom,
    Utf16LE,   // with a byte-order mark
};

// Characters CP1250 cannot hold become '?'; bytes it does not define map to the same code point.
QByteArray ToCP1250(const QString &text);
// The same bytes appended to out, for a writer that encodes piece by piece. A character the
// code page lacks (written as '?') sets *lost, when given.
void AppendCP1250(QStringView text, std::string &out, bool *lost = nullptr);
// The bytes ToCP1250 gives the text of these UTF-8 bytes, appended to out; false, with out as it
// was, for bytes that are not plain UTF-8 (a bad sequence, or a byte-order mark first). A
// character the code page lacks sets *lost, when given.
bool AppendCP1250FromUtf8(std::string_view utf8, std::string &out, bool *lost = nullptr);
QString FromCP1250(const QByteArray &bytes);

// Bytes of the text in that encoding, with its byte-order mark where it has one.
QByteArray EncodeText(const QString &text, TextEncoding encoding);
// A byte-order mark (UTF-8, UTF-16LE/BE) decides; without one, the given encoding.
QString DecodeText(const QByteArray &bytes, TextEncoding withoutBom = TextEncoding::Ansi);
// The encoding a byte-order mark names, or withoutBom.
TextEncoding DetectEncoding(const QByteArray &bytes, TextEncoding withoutBom = TextEncoding::Ansi);

// Every line end (CR, LF or CR LF) as CR LF.
QString ToCrLf(const QString &text);

// Whole files; paths may use '\'. Write replaces the file's content, in place; it writes only a
// regular file, never through a link (files lie in folders others may write). WriteNew makes a
// file that must not be there yet. False when the file cannot be read or written.
bool ReadTextFile(const QString &path, QString &text, TextEncoding withoutBom = TextEncoding::Ansi);
bool WriteTextFile(const QString &path, const QString &text, TextEncoding encoding);
bool WriteNewTextFile(const QString &path, const QString &text, TextEncoding encoding);

} // namespace rtl
