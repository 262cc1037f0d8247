// A desktop of the test's own for the mail path: freedesktop folders under a folder of the test
// (so nothing reaches the user's own mail program, data or settings) where a stub program, when
// asked to, is registered as the handler of mailto links and records each link it is given.
// Restores the environment when it goes.
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>

#include <map>
#include <optional>

namespace km::test {

class StubMailProgram
{
public:
    // `registered` false: the desktop names no mail program.
    StubMailProgram(const QString &folder, bool registered)
        : m_folder(folder)
    {
        QDir().mkpath(path("data/applications"));
        QDir().mkpath(path("config"));
        m_received = path("received");
        // Without the stub the default names a program that is not there: whatever the
        // machine has installed, no mail program answers.
        QByteArray handler = "km-no-mail-program.desktop";
        if (registered) {
            handler = "km-stub-mail.desktop";
            write(path("stub-mail"),
                "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + QFile::encodeName(m_received) + "'\n");
            QFile::setPermissions(
                path("stub-mail"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            write(path("data/applications/km-stub-mail.desktop"),
                "[Desktop Entry]\nType=Application\nName=Poczta\nExec="
                    + QFile::encodeName(path("stub-mail"))
                    + " %u\nMimeType=x-scheme-handler/mailto;\n");
        }
        write(path("config/mimeapps.list"),
            "[Default Applications]\nx-scheme-handler/mailto=" + handler + "\n");
        // The user's own folders are the test's; the machine's (icons, the window manager's
        // settings) stay as they are.
        set("XDG_DATA_HOME", path("data").toUtf8());
        set("XDG_CONFIG_HOME", path("config").toUtf8());
        // A plain desktop with a display, no mailer of the environment and no web browser to
        // fall back on.
        for (const char *name : { "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                 "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID", "MAILER" })
            set(name, std::nullopt);
        set("BROWSER", QByteArray("km-no-such-browser"));
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            set("DISPLAY", QByteArray(":0"));
    }

    ~StubMailProgram()
    {
        for (const auto &[name, value] : m_saved) {
            if (value)
                qputenv(name.c_str(), *value);
            else
                qunsetenv(name.c_str());
        }
    }

    StubMailProgram(const StubMailProgram &) = delete;
    StubMailProgram &operator=(const StubMailProgram &) = delete;

    // The mailto links the stub was given, in order.
    QList<QUrl> Received() const
    {
        QList<QUrl> links;
        QFile f(m_received);
        if (!f.open(QIODevice::ReadOnly))
            return links;
        // A line still being written is not yet a link.
        const QByteArray all = f.readAll();
        for (const QByteArray &line : all.left(all.lastIndexOf('\n') + 1).split('\n'))
            if (!line.isEmpty())
                links << QUrl(QString::fromUtf8(line));
        return links;
    }

    // The links once at least `count` have come: the desktop hands the link on in a process of
    // its own, which may still be starting when the call that asked for it has returned. An
    // empty or short list when they never come.
    QList<QUrl> WaitForReceived(int count) const
    {
        QDeadlineTimer guard(std::chrono::seconds(60));
        QList<QUrl> links = Received();
        while (links.size() < count && !guard.hasExpired()) {
            QThread::msleep(20);
            links = Received();
        }
        return links;
    }

    // One field of a link ("subject", "body", "attach"), decoded; every value of it.
    static QStringList Field(const QUrl &link, const QString &name)
    {
        return QUrlQuery(link).allQueryItemValues(name, QUrl::FullyDecoded);
    }

    // Where a message that no mail program took is kept for the user.
    QString UndeliveredFolder() const { return path("data/Kolmar/Poczta"); }

private:
    QString path(const char *relative) const
    {
        return m_folder + QLatin1Char('/') + QString::fromLatin1(relative);
    }

    static void write(const QString &file, const QByteArray &text)
    {
        QFile f(file);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(text);
    }

    void set(const char *name, const std::optional<QByteArray> &value)
    {
        if (!m_saved.count(name))
            m_saved[name] = qEnvironmentVariableIsSet(name)
                ? std::optional<QByteArray>(qgetenv(name))
                : std::nullopt;
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }

    QString m_folder;
    QString m_received;
    std::map<std::string, std::optional<QByteArray>> m_saved;
};

} // namespace km::test
