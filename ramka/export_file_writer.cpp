#include "ramka/export_file_writer.h"

#include "platform/rtl/hostpath.h"

namespace ramka {

namespace {

constexpr qsizetype kBlock = 1 << 16; // characters encoded and written at a time

} // namespace

ExportFileWriter::ExportFileWriter(const QString &path, rtl::TextEncoding encoding)
    : m_file(rtl::NativePath(path)), m_encoding(encoding)
{
    m_pending.reserve(kBlock + 1024);
}

ExportFileWriter::~ExportFileWriter()
{
    if (m_file.isOpen())
        m_file.cancelWriting();
}

bool ExportFileWriter::open()
{
    if (!m_file.open(QIODevice::WriteOnly))
        return false;
    // The mark alone: what EncodeText puts before an empty text.
    const QByteArray mark = rtl::EncodeText(QString(), m_encoding);
    m_failed = m_file.write(mark) != mark.size();
    return !m_failed;
}

void ExportFileWriter::line(const QString &text)
{
    m_pending += text;
    m_pending += QLatin1String("\r\n");
    if (m_pending.size() >= kBlock)
        flush();
}

void ExportFileWriter::flush()
{
    if (m_pending.isEmpty())
        return;
    // Blocks end at line ends, so no character is cut in two.
    QByteArray bytes;
    switch (m_encoding) {
    case rtl::TextEncoding::Ansi:
        bytes = rtl::ToCP1250(m_pending);
        break;
    case rtl::TextEncoding::Utf8:
    case rtl::TextEncoding::Utf8NoBom:
        bytes = m_pending.toUtf8();
        break;
    case rtl::TextEncoding::Utf16LE:
        bytes.resize(m_pending.size() * 2);
        for (qsizetype i = 0; i < m_pending.size(); ++i) {
            const char16_t u = m_pending[i].unicode();
            bytes[2 * i] = char(u & 0xFF);
            bytes[2 * i + 1] = char(u >> 8);
        }
        break;
    }
    if (!m_failed && m_file.write(bytes) != bytes.size())
        m_failed = true;
    m_pending.resize(0); // keeps the block's room
}

bool ExportFileWriter::commit()
{
    flush();
    if (m_failed) {
        m_file.cancelWriting();
        return false;
    }
    return m_file.commit();
}

} // namespace ramka
