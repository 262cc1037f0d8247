// A desktop opener of the test's own: a stub `xdg-open` first on the search path, which answers
// once the test opens its gate (at once unless asked to wait), after a delay, with the exit code
// the test sets, and records each target it was given. Restores the search path when it goes.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

namespace km::test {

class StubOpener
{
public:
    explicit StubOpener(const QString &folder)
        : m_folder(folder)
        , m_path(qgetenv("PATH"))
    {
        QFile stub(file("xdg-open"));
        if (stub.open(QIODevice::WriteOnly))
            stub.write("#!/bin/sh\nd=\"$(dirname \"$0\")\"\necho \"$1\" >> \"$d/targets\"\n"
                       "while [ -e \"$d/closed\" ]; do sleep 0.02; done\n"
                       "sleep \"$(cat \"$d/delay\")\"\nexit \"$(cat \"$d/code\")\"\n");
        stub.close();
        QFile::setPermissions(
            stub.fileName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        Answer(0, 0);
        qputenv("PATH", QFile::encodeName(m_folder) + ":" + m_path);
    }
    ~StubOpener() { qputenv("PATH", m_path); }
    StubOpener(const StubOpener &) = delete;
    StubOpener &operator=(const StubOpener &) = delete;

    // What the opener answers from now on: its exit code, `delay` seconds after it may.
    void Answer(int exitCode, double delay)
    {
        write("code", QByteArray::number(exitCode));
        write("delay", QByteArray::number(delay));
    }
    // Keeps the opener from answering until Open.
    void Close() { write("closed", {}); }
    void Open() { QFile::remove(file("closed")); }

    // The targets it was given, in order.
    QStringList Targets() const
    {
        QFile f(file("targets"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QString file(const char *name) const
    {
        return m_folder + QLatin1Char('/') + QLatin1String(name);
    }
    void write(const char *name, const QByteArray &text) const
    {
        QFile f(file(name));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(text);
    }

    QString m_folder;
    QByteArray m_path;
};

} // namespace km::test
