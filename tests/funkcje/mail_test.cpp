#include "funkcje/mail.h"

#include "platform/rtl/hooks.h"
#include "platform/rtl/textfile.h"
#include "platform/win/events.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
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
    EXPECT_EQ(m.lpRecips[0].lpszName, QByteArray("_"));
    EXPECT_EQ(m.lpRecips[0].lpszAddress, QByteArray(""));
    EXPECT_EQ(m.nFileCount, 0u);
    EXPECT_TRUE(m.lpFiles.empty());
    EXPECT_EQ(m.lpszSubject, rtl::ToCP1250(job.temat));
    EXPECT_EQ(m.lpszNoteText, rtl::ToCP1250(job.tekst));
    EXPECT_EQ(m.flFlags, 0u);

    job.adres = u"biuro@przewozy.pl"_s;
    job.zalaczniki = { u"/dane/b.pdf"_s, u"/dane/a ż.pdf"_s };
    m = ZbudujWiadomoscMAPI(job);
    EXPECT_EQ(m.lpRecips[0].lpszName, QByteArray("biuro@przewozy.pl"));
    EXPECT_EQ(m.lpRecips[0].lpszAddress, QByteArray("SMTP:biuro@przewozy.pl"));
    ASSERT_EQ(m.nFileCount, 2u);
    EXPECT_EQ(m.lpFiles[0].lpszPathName, QByteArray("/dane/b.pdf"));
    EXPECT_EQ(m.lpFiles[1].lpszPathName, rtl::ToCP1250(u"/dane/a ż.pdf"_s));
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
        rtl::hooks::setSendMail([this](const rtl::hooks::MailMessage &m) {
            std::lock_guard lock(m_mutex);
            m_sent.push_back(m);
            return true;
        });
    }
    void TearDown() override { rtl::hooks::setSendMail({}); }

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
    funkcje::startMail(job).join();
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_TRUE(sent()[0].to.isEmpty());
}

TEST_F(MailThread, ACallerWaitingOnTheNamedEventIsReleasedOnceTheJobIsCopied)
{
    HANDLE event = CreateEvent(nullptr, TRUE, FALSE, funkcje::MailEventName);
    ResetEvent(event);
    dsll job;
    job.adres = u"a@b.pl"_s;
    std::thread worker([&job] { WyslijMailMAPI(&job); });
    EXPECT_EQ(WaitForSingleObject(event, funkcje::MailEventWaitMs), WAIT_OBJECT_0);
    worker.join();
    CloseHandle(event);
    EXPECT_EQ(sent().size(), 1u);
}

} // namespace
