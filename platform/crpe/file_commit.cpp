/*
 * Writers hand bytes over through write() or the sink that device() returns; both paths gather
 * them in one buffer, which goes on to a QSaveFile in large pieces. The constructor settles
 * whether the target may be replaced and opens the file. A refusal or a failed write sets
 * m_failed, after which further bytes are dropped, so a writer need not check each call. commit()
 * comes last: it flushes the buffer, lets the file take its name or cancels it, and turns the
 * stored error into text.
 */
#include "platform/crpe/file_commit.h"

#include "platform/rtl/shared_file.h"

#include <QFile>
#include <QFileInfo>

namespace crpe {

FileCommit::FileCommit(const QString &target)
    : m_target(target)
    , m_file(target)
{
    // The folder may be one others write: a link there would have the file written where it
    // points, so only a regular file (or none) is replaced. A folder is refused below, as one
    // that may not be written.
    const rtl::FileKind kind = rtl::KindOf(QFile::encodeName(target));
    if (kind == rtl::FileKind::Link || kind == rtl::FileKind::Special) {
        m_failed = true;
        m_notAFile = true;
        return;
    }
    // An existing file that may not be written is not replaced behind its owner's back.
    const QFileInfo info(target);
    if (info.exists() && (!info.isFile() || !info.isWritable())) {
        m_failed = true;
        m_error = QFileDevice::PermissionsError;
        return;
    }
    m_open = m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    if (!m_open) {
        m_failed = true;
        m_error = m_file.error();
        return;
    }
    m_sink.open(QIODevice::WriteOnly);
}

QIODevice *FileCommit::device()
{
    return m_open ? &m_sink : nullptr;
}

void FileCommit::write(const QByteArray &bytes)
{
    put(bytes.constData(), bytes.size());
}

bool FileCommit::put(const char *data, qint64 len)
{
    constexpr qint64 kChunk = 256 * 1024;
    if (m_failed || !m_open)
        return false;
    // Small writes wait here until the total would reach 256 KiB. Then the buffer goes out first
    // and the new bytes follow straight from the caller, which keeps the order: with 200 KiB held,
    // a write of 60 KiB sends the 200 and then the 60.
    if (m_buffer.size() + len < kChunk) {
        m_buffer.append(data, len);
        return true;
    }
    return drain() && whole(data, len);
}

bool FileCommit::drain()
{
    const bool ok = whole(m_buffer.constData(), m_buffer.size());
    m_buffer.clear();
    return ok;
}

bool FileCommit::whole(const char *data, qint64 len)
{
    if (m_failed || !m_open)
        return false;
    if (len > 0 && m_file.write(data, len) != len) {
        m_failed = true;
        // A short write may come without an error code; WriteError then stands in, so that
        // reason() has a case to work from.
        m_error = m_file.error() != QFileDevice::NoError ? m_file.error() : QFileDevice::WriteError;
    }
    return !m_failed;
}

qint64 FileCommit::Sink::writeData(const char *data, qint64 len)
{
    return m_owner.put(data, len) ? len : -1;
}

void FileCommit::abandon()
{
    if (!m_failed) {
        m_failed = true;
        m_error = QFileDevice::WriteError;
    }
}

QString FileCommit::commit()
{
    // The buffer may still hold the last bytes, so it is drained before the file takes its name; a
    // failure there skips the commit and leads to the cancelling below.
    if (m_open && !m_failed && drain()) {
        if (!m_file.commit()) {
            m_failed = true;
            m_error = m_file.error();
        }
    }
    m_sink.close();
    if (m_open && m_failed)
        m_file.cancelWriting();
    if (m_open && m_failed && m_file.isOpen())
        m_file.commit(); // with the write cancelled this only removes the temporary file
    m_open = false;
    return m_failed ? reason(m_error) : QString();
}

QString FileCommit::reason(QFileDevice::FileError error) const
{
    QString why;
    if (m_notAFile)
        return NotWrittenText(m_target,
            QStringLiteral("to nie jest zwykły plik: dowiązanie, folder albo plik specjalny"));
    switch (error) {
    case QFileDevice::OpenError:
    case QFileDevice::PermissionsError:
        why = QStringLiteral("brak prawa zapisu w folderze lub do pliku");
        break;
    case QFileDevice::RenameError:
        why = QStringLiteral("nie można zastąpić pliku o tej nazwie");
        break;
    default:
        why = QStringLiteral("zapis przerwany: brak miejsca na dysku lub plik przekracza "
                             "dozwolony rozmiar");
        break;
    }
    return NotWrittenText(m_target, why);
}

QString NotWrittenText(const QString &file, const QString &why)
{
    return QStringLiteral("Nie można zapisać pliku \"%1\" (%2).").arg(file, why);
}

QString saveWhole(const QString &file, const QByteArray &bytes)
{
    FileCommit f(file);
    f.write(bytes);
    return f.commit();
}

} // namespace crpe
