#include "ramka/export_file_writer.h"

#include "platform/rtl/hostpath.h"
#include "platform/rtl/shared_file.h"

#include <QFile>

namespace ramka {

namespace {

constexpr qsizetype kBlock = 1 << 16; // characters encoded and written at a time

} // namespace

ExportFileWriter::ExportFileWriter(const QString &path, rtl::TextEncoding encoding)
    : m_file(rtl::NativePath(path)), m_encoding(encoding)
{
    m_pending.reserve(kBlock + 1024);
    m_bytes.reserve(size_t(kBlock) + 1024);
}

ExportFileWriter::~ExportFileWriter()
{
    if (m_file.isOpen())
        m_file.cancelWriting();
}

bool ExportFileWriter::open()
{
    // A link would have the new file written where it points: only a regular file is replaced.
    const rtl::FileKind kind = rtl::KindOf(QFile::encodeName(m_file.fileName()));
    if (kind != rtl::FileKind::Missing && kind != rtl::FileKind::Regular)
        return false;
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

void ExportFileWriter::encodedLine(std::string_view bytes)
{
    encodePending();
    m_bytes += bytes;
    m_bytes += "\r\n";
    if (m_bytes.size() >= size_t(kBlock))
        flush();
}

void ExportFileWriter::encodePending()
{
    if (m_pending.isEmpty())
        return;
    // Blocks end at line ends, so no character is cut in two.
    switch (m_encoding) {
    case rtl::TextEncoding::Ansi:
        rtl::AppendCP1250(m_pending, m_bytes, &m_lost);
        break;
    case rtl::TextEncoding::Utf8:
    case rtl::TextEncoding::Utf8NoBom: {
        const QByteArray utf8 = m_pending.toUtf8();
        m_bytes.append(utf8.constData(), size_t(utf8.size()));
        break;
    }
    case rtl::TextEncoding::Utf16LE: {
        const size_t start = m_bytes.size();
        m_bytes.resize(start + size_t(m_pending.size()) * 2);
        for (qsizetype i = 0; i < m_pending.size(); ++i) {
            const char16_t u = m_pending[i].unicode();
            m_bytes[start + 2 * size_t(i)] = char(u & 0xFF);
            m_bytes[start + 2 * size_t(i) + 1] = char(u >> 8);
        }
        break;
    }
    }
    m_pending.resize(0); // keeps the block's room
}

void ExportFileWriter::flush()
{
    encodePending();
    if (m_bytes.empty())
        return;
    if (!m_failed && m_file.write(m_bytes.data(), qint64(m_bytes.size())) != qint64(m_bytes.size()))
        m_failed = true;
    m_bytes.clear();
}

bool ExportFileWriter::fits()
{
    encodePending();
    return !m_lost;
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
