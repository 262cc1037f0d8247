// Output files written whole or not at all: the bytes go to a temporary file in the target's
// folder, which takes the target's name only once every write has succeeded. A full disk or a
// size limit then leaves no cut file under the target's name.
#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>

namespace crpe {

class FileCommit
{
public:
    explicit FileCommit(const QString &target);
    FileCommit(const FileCommit &) = delete;
    FileCommit &operator=(const FileCommit &) = delete;

    // The temporary file, open for writing; null when it could not be made (commit() says why).
    QIODevice *device();
    void write(const QByteArray &bytes);
    // The content could not be made whole: nothing is committed.
    void abandon();
    // Empty when the target now holds everything written; else why not, in Polish. The
    // temporary file is gone either way.
    QString commit();

private:
    // What writers get: every write must go to the file whole, so a short one (the disk or the
    // size limit reached in its middle) fails the commit as an error would.
    class Sink : public QIODevice
    {
    public:
        explicit Sink(FileCommit &owner)
            : m_owner(owner)
        { }

    protected:
        qint64 readData(char *, qint64) override { return -1; }
        qint64 writeData(const char *data, qint64 len) override;

    private:
        FileCommit &m_owner;
    };

    bool put(const char *data, qint64 len);
    bool drain();
    bool whole(const char *data, qint64 len);
    QString reason(QFileDevice::FileError error) const;

    QString m_target;
    QSaveFile m_file;
    Sink m_sink { *this };
    QByteArray m_buffer; // the file itself is unbuffered, so every short write is seen
    bool m_open = false;
    bool m_failed = false;
    bool m_notAFile = false;
    QFileDevice::FileError m_error = QFileDevice::NoError;
};

// Writes `bytes` as the whole of `file`; empty or the reason as commit() gives it.
QString saveWhole(const QString &file, const QByteArray &bytes);

// Why `file` was not written, in the words commit() gives it: `why` is the reason itself.
QString NotWrittenText(const QString &file, const QString &why);

} // namespace crpe
