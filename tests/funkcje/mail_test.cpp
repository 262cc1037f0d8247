/*
 * These tests follow a mail job from its record to the message, the mail hook, the mail program or
 * the folder for undelivered mail. WyslijMailMAPI handles a job on the calling thread, while
 * startMail returns a thread that has to be joined. MailThread catches messages in a hook, and the
 * later tests use a stub desktop with or without a mail program. There the outcome arrives after
 * the call has returned, so they wait for it.
 */
#include "funkcje/mail.h"

#include "funkcje/translation.h"
#include "platform/rtl/hooks.h"
#include "platform/win/events.h"
#include "platform/win/messages.h"
#include "tests/support/host_fixture.h"
#include "tests/support/modal.h"
#include "tests/support/stub_mail_program.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

TEST(ZbudujWiadomoscMAPI, OneRecipientTheTextsAndEveryAttachmentInOrder)
{
    dsll job;
    job.temat = u"Raport za maj – zestawienie"_s;
    job.tekst = u"W załączeniu."_s;
    MapiMessage m = ZbudujWiadomoscMAPI(job);
    ASSERT_EQ(m.lpRecips.size(), 1u);
    EXPECT_EQ(m.nRecipCount, 1u);
    EXPECT_EQ(m.lpRecips[0].ulRecipClass, 1u);
    // Without an address there is still one recipient entry, named "_" and with an empty address.
    EXPECT_EQ(m.lpRecips[0].lpszName, u"_"_s);
    EXPECT_EQ(m.lpRecips[0].lpszAddress, QString());
    EXPECT_EQ(m.nFileCount, 0u);
    EXPECT_TRUE(m.lpFiles.empty());
    EXPECT_EQ(m.lpszSubject, job.temat);
    EXPECT_EQ(m.lpszNoteText, job.tekst);
    EXPECT_EQ(m.flFlags, 0u);

    job.adres = u"biuro@przewozy.pl"_s;
    job.zalaczniki = { u"/dane/b.pdf"_s, u"/dane/a ż.pdf"_s };
    m = ZbudujWiadomoscMAPI(job);
    EXPECT_EQ(m.lpRecips[0].lpszName, u"biuro@przewozy.pl"_s);
    // The address carries the prefix "SMTP:", while the name stays as typed.
    EXPECT_EQ(m.lpRecips[0].lpszAddress, u"SMTP:biuro@przewozy.pl"_s);
    ASSERT_EQ(m.nFileCount, 2u);
    // The attachments keep the order of the job: b.pdf stays ahead of a ż.pdf and they are not
    // sorted.
    EXPECT_EQ(m.lpFiles[0].lpszPathName, u"/dane/b.pdf"_s);
    EXPECT_EQ(m.lpFiles[1].lpszPathName, u"/dane/a ż.pdf"_s);
    for (const MapiFileDesc &f : m.lpFiles) {
        EXPECT_EQ(f.nPosition, 0xFFFFFFFFu);
        EXPECT_EQ(f.flFlags, 0u);
    }
}

class MailThread : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The hook may run on the mail thread while the test reads the list, hence the lock.
        // Returning true reports the message as sent.
        rtl::hooks::setSendMail([this](const rtl::hooks::MailMessage &m) {
            std::lock_guard lock(m_mutex);
            m_sent.push_back(m);
            return true;
        });
    }
    // The hook holds a pointer to this fixture, so it must be removed before the fixture is
    // destroyed.
    void TearDown() override { rtl::hooks::setSendMail({}); }

    // Returns a copy made under the lock, so the caller can look through it without holding the
    // mutex.
    std::vector<rtl::hooks::MailMessage> sent()
    {
        std::lock_guard lock(m_mutex);
        return m_sent;
    }

    std::mutex m_mutex;
    std::vector<rtl::hooks::MailMessage> m_sent;
};

TEST_F(MailThread, TheThreadSendsItsOwnCopyAfterTheCallerDroppedTheRecord)
{
    std::thread worker;
    {
        auto job = std::make_unique<dsll>();
        job->adres = u"jan@kowalski.pl"_s;
        job->temat = u"Faktura"_s;
        job->tekst = u"Treść"_s;
        job->zalaczniki = { u"/tmp/fv.pdf"_s };
        // startMail must have finished with the caller's record by the time it returns, because
        // the record is freed on the next line while the thread may still be running.
        worker = funkcje::startMail(*job);
        job.reset();
    }
    worker.join();
    const auto mails = sent();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].to, QStringList { u"jan@kowalski.pl"_s });
    EXPECT_EQ(mails[0].subject, u"Faktura"_s);
    EXPECT_EQ(mails[0].body, u"Treść"_s);
    EXPECT_EQ(mails[0].attachments, QStringList { u"/tmp/fv.pdf"_s });
}

TEST_F(MailThread, WithoutAnAddressTheUserFillsItIn)
{
    dsll job;
    job.temat = u"Bez adresu"_s;
    // The returned thread has to be joined: destroying a std::thread that is still joinable ends
    // the program.
    funkcje::startMail(job).join();
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_TRUE(sent()[0].to.isEmpty());
}

TEST_F(MailThread, ATextThatIsNoSingleAddressLeavesTheRecipientToTheUser)
{
    // Spaces and breaks around a single address are trimmed. A break or semicolon inside the text
    // makes it more than one address, and then the whole recipient is dropped, not just the part
    // after the break.
    const struct
    {
        const char *adres;
        QStringList to;
    } cases[] = {
        { "Adres e-mail", {} }, // the text standing in for an address
        { "biuro@firma.pl\r\nBcc: ktos@example.com", {} },
        { "biuro@firma.pl\nBcc: ktos@example.com", {} },
        { "biuro@firma.pl; ktos@example.com", {} },
        { "  biuro@firma.pl\r\n", { u"biuro@firma.pl"_s } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.adres);
        dsll job;
        job.adres = QString::fromUtf8(c.adres);
        job.temat = u"Lista"_s;
        WyslijMailMAPI(&job);
        ASSERT_FALSE(sent().empty());
        // The fixture's list grows from case to case, so the last entry belongs to the current
        // one.
        EXPECT_EQ(sent().back().to, c.to);
        EXPECT_EQ(sent().back().subject, u"Lista"_s);
    }
}

TEST_F(MailThread, ACallerWaitingOnTheNamedEventIsReleasedOnceTheJobIsCopied)
{
    // The event is created before the worker starts, so the signal cannot be missed. It is a
    // manual-reset event and stays signalled until it is reset.
    HANDLE event = CreateEvent(nullptr, TRUE, FALSE, funkcje::MailEventName);
    // If an event of this name already exists, CreateEvent opens it and ignores the initial state,
    // so a signal left from an earlier mail has to be cleared.
    ResetEvent(event);
    dsll job;
    job.adres = u"a@b.pl"_s;
    std::thread worker([&job] { WyslijMailMAPI(&job); });
    EXPECT_EQ(WaitForSingleObject(event, funkcje::MailEventWaitMs), WAIT_OBJECT_0);
    // The worker uses the job on this stack, so it has to end before the job goes out of scope.
    worker.join();
    CloseHandle(event);
    EXPECT_EQ(sent().size(), 1u);
}

// Without a mail program the message is kept in the user's own folder, where the user is told it
// is and which opens; from the mail thread the user is told on the UI thread.
class UndeliveredMail : public km::test::HostFixture
{
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        km::test::reportModalFailuresToGTest();
        // Records what would have been opened and reports success, so no real file manager starts.
        rtl::hooks::setOpenDocument([this](const QString &target) {
            opened << target;
            return true;
        });
    }
    void TearDown() override
    {
        rtl::hooks::setOpenDocument({});
        HostFixture::TearDown();
    }

    QStringList opened;
};

TEST_F(UndeliveredMail, IsKeptInTheUsersFolderWhichTheUserIsShown)
{
    // With false the stub desktop offers no mail program, so each message ends up undelivered.
    km::test::StubMailProgram desktop(host.FilePath(u"pulpit"_s), false);
    // The program's folder an earlier build left open, under an office's umask.
    const QString kolmar = QFileInfo(desktop.UndeliveredFolder()).path();
    ASSERT_TRUE(QDir().mkpath(kolmar));
    // The mode is set explicitly because mkpath is subject to the umask and may give fewer rights
    // than the test needs.
    ASSERT_EQ(::chmod(QFile::encodeName(kolmar).constData(), 0775), 0);
    // The umask belongs to the whole process, so the guard puts it back even when an ASSERT leaves
    // the test early.
    const mode_t umask = ::umask(002);
    const auto restoreUmask = qScopeGuard([umask] { ::umask(umask); });
    const QString attachment = host.FilePath(u"lista.pdf"_s);
    QFile f(attachment);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4 lista");
    f.close();
    QStringList told;
    km::test::ModalResponder box(u"MessageBox"_s, [&](vcl::modal::Window &w) {
        told << w.Text;
        w.Close(IDOK);
    });

    dsll job;
    // The address is the translated caption of the address field, which is no address, so the
    // message below must have no To line.
    job.adres = PobierzTekstZasobu(u"Resstrings_IDS_adres"_s);
    job.temat = u"Lista stawek"_s;
    job.zalaczniki = { attachment };
    WyslijMailMAPI(&job);
    // The desktop answers when it has looked for a mail program; the user is told then.
    ASSERT_TRUE(km::test::WaitUntil([&] { return !told.isEmpty(); }, std::chrono::seconds(60),
        "the message that no mail program answered"));
    const QString folder = desktop.UndeliveredFolder();
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0], TekstZParametrami(u"Resstrings_IDS_brak_programu_pocztowego"_s, folder));
    EXPECT_FALSE(told[0].contains(u"Resstrings_"_s)) << "said in words";
    // The folder is opened for the user as well as named in the message.
    EXPECT_EQ(opened, QStringList { folder });
    const QStringList kept = QDir(folder).entryList({ u"*.eml"_s }, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    QFile eml(folder + u'/' + kept[0]);
    ASSERT_TRUE(eml.open(QIODevice::ReadOnly));
    const QByteArray text = eml.readAll();
    EXPECT_FALSE(text.contains("To:")) << "no recipient: the user names one";
    // The message may carry any of the user's files: nobody else reads it.
    const auto mode = [](const QString &path) {
        struct stat st
        {
        };
        ::stat(QFile::encodeName(path).constData(), &st);
        // The mask keeps the permission bits and drops the file type.
        return st.st_mode & 0777;
    };
    // The file is private despite the umask of 002. The parent folder, created above with 0775,
    // must have been tightened to 0700 as well.
    EXPECT_EQ(mode(eml.fileName()), 0600u);
    for (const QString &own : { folder, kolmar })
        EXPECT_EQ(mode(own), 0700u) << own.toStdString();
    // The content is 14 bytes long, or 20 characters in Base64, so it fits on one line and can be
    // found as a single piece.
    EXPECT_TRUE(text.contains(QByteArray("%PDF-1.4 lista").toBase64()));
    EXPECT_FALSE(QDir(host.FilePath(u"outbox"_s)).exists()) << "nothing in the program folder";

    // From the thread the module libraries mail on, the user hears of it on the UI thread.
    told.clear();
    opened.clear();
    funkcje::startMail(job).join();
    // Joining the mail thread does not show the message. It waits for the UI thread, which is this
    // one, and appears once WaitUntil lets events run.
    EXPECT_TRUE(told.isEmpty());
    ASSERT_TRUE(km::test::WaitUntil([&] { return !told.isEmpty(); }, std::chrono::seconds(60),
        "the message that no mail program answered"));
    EXPECT_EQ(told.size(), 1);
    EXPECT_EQ(opened, QStringList { folder });
    // The second message gets a file of its own and does not overwrite the first.
    EXPECT_EQ(QDir(folder).entryList({ u"*.eml"_s }, QDir::Files).size(), 2);

    // A folder nothing opens is said so too.
    rtl::hooks::setOpenDocument([this](const QString &target) {
        opened << target;
        return false;
    });
    told.clear();
    WyslijMailMAPI(&job);
    // Two messages are expected in order: first where the mail was kept, then that the folder did
    // not open.
    ASSERT_TRUE(km::test::WaitUntil([&] { return told.size() == 2; }, std::chrono::seconds(60),
        "the message that the folder did not open"));
    EXPECT_EQ(told[1],
        TekstZParametrami(u"Resstrings_IDS_nie_mozna_otworzyc_folderu"_s, folder, nullptr));
}

// Every letter a user types reaches the mail program as typed, and a report is attached
// whatever the letters of its file name, on the thread the modules mail from.
TEST(MailProgram, TakesEveryLetterAndEveryAttachment)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // With true the stub desktop has a mail program, which collects the links it is handed.
    km::test::StubMailProgram desktop(folder.filePath(u"pulpit"_s), true);
    const QStringList names
        = { u"Ставки водителей.pdf"_s, u"Likmes_ģīņš ąčęėįšųūž.pdf"_s, u"Tarifas año ñ ¿.xls"_s };
    dsll job;
    job.adres = u"biuro@przewozy.pl"_s;
    job.temat = u"Минимальные ставки – Ставки водителей"_s;
    job.tekst = u"Latviešu: ģīņš ķļ; lietuvių: ąčęėįšųūž; українська: ґєії; español: ¿año? ñ"_s;
    for (const QString &name : names) {
        // The attachments are created as real files, so their names also pass through the file
        // system's encoding.
        QFile f(folder.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4");
        job.zalaczniki.push_back(folder.filePath(name));
    }
    // The end of the thread does not mean the mail program has the message yet, hence the wait
    // below.
    funkcje::startMail(job).join();

    ASSERT_TRUE(km::test::WaitUntil([&] { return !desktop.Received().isEmpty(); },
        std::chrono::seconds(30), "the mail program's compose window"));
    const QList<QUrl> links = desktop.Received();
    ASSERT_EQ(links.size(), 1) << "handed to the mail program, not kept as undelivered";
    using km::test::StubMailProgram;
    EXPECT_EQ(StubMailProgram::Field(links[0], u"subject"_s), QStringList { job.temat });
    EXPECT_EQ(StubMailProgram::Field(links[0], u"body"_s), QStringList { job.tekst });
    QStringList attached;
    for (const QString &name : names)
        attached << folder.filePath(name);
    // Comparing whole lists checks the full paths, their number and their order at once.
    EXPECT_EQ(StubMailProgram::Field(links[0], u"attach"_s), attached);
    // A message the mail program took must not be kept a second time, so the folder is not even
    // created.
    EXPECT_FALSE(QDir(desktop.UndeliveredFolder()).exists());
}

} // namespace
