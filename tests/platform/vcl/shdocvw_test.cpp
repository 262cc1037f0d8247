// The web browser stand-in: the address it was sent to, shown as a link the desktop opens.
#include "platform/rtl/hooks.h"
#include "platform/vcl/shdocvw.h"
#include "tests/support/stub_opener.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(WebBrowser, ShowsTheAddressAsALinkTheDesktopOpens)
{
    QStringList otwarte;
    const auto poprzedni = rtl::hooks::setOpenDocument([&](const QString &adres) {
        otwarte << adres;
        return true;
    });
    TWebBrowser przegladarka(nullptr);
    EXPECT_EQ(przegladarka.LocationURL(), QString());
    const QString adres = QStringLiteral("https://pomoc.example/pl/a.html?x=1&y=2");
    przegladarka.Navigate(adres);
    EXPECT_EQ(przegladarka.LocationURL(), adres);
    auto *etykieta = static_cast<QLabel *>(przegladarka.Widget());
    EXPECT_TRUE(etykieta->text().contains(adres.toHtmlEscaped()));
    emit etykieta->linkActivated(adres);
    EXPECT_EQ(otwarte, QStringList { adres });
    przegladarka.Navigate(QString());
    EXPECT_EQ(etykieta->text(), QString());
    rtl::hooks::setOpenDocument(poprzedni);
}

// Before the desktop is handed a followed link, the control's owner hears it, and may open it
// itself.
TEST(WebBrowser, AFollowedLinkIsHeardFirstAndMayBeLeftToTheOwner)
{
    QStringList otwarte;
    const auto poprzedni = rtl::hooks::setOpenDocument([&](const QString &adres) {
        otwarte << adres;
        return true;
    });
    TWebBrowser przegladarka(nullptr);
    const QString adres = QStringLiteral("https://pomoc.example/pl/a.html");
    przegladarka.Navigate(adres);
    auto *etykieta = static_cast<QLabel *>(przegladarka.Widget());
    for (const bool zostaw : { false, true }) {
        QStringList uslyszane;
        przegladarka.OnBeforeNavigate2 = [&](TObject *, const QString &url, bool &cancel) {
            uslyszane << url;
            cancel = zostaw;
        };
        otwarte.clear();
        emit etykieta->linkActivated(adres);
        EXPECT_EQ(uslyszane, QStringList { adres }) << zostaw;
        EXPECT_EQ(otwarte, zostaw ? QStringList() : QStringList { adres }) << zostaw;
    }
    rtl::hooks::setOpenDocument(poprzedni);
}

// A link no program opens is told to the control's owner with its address, however late the
// desktop's opener says so; a link a program took is not.
TEST(WebBrowser, ALinkNothingOpensIsToldWithItsAddress)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    km::test::StubOpener opener(folder.path());
    TWebBrowser przegladarka(nullptr);
    QStringList bledy;
    przegladarka.OnNavigateError = [&](TObject *, const QString &adres) { bledy << adres; };
    const QString adres = QStringLiteral("https://pomoc.example/pl/a.html");
    przegladarka.Navigate(adres);
    auto *etykieta = static_cast<QLabel *>(przegladarka.Widget());
    for (const auto &[kod, opoznienie] : { std::pair { 0, 0.0 }, { 3, 3.5 }, { 4, 0.0 } }) {
        opener.Answer(kod, opoznienie);
        const int przed = opener.Targets().size();
        emit etykieta->linkActivated(adres);
        QDeadlineTimer guard(std::chrono::seconds(60));
        // The opener has ended when the link was told, or when it recorded its target and a
        // program took it.
        while (!guard.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            if (kod != 0 && !bledy.isEmpty())
                break;
            if (kod == 0 && opener.Targets().size() > przed)
                break;
        }
        EXPECT_EQ(bledy, kod == 0 ? QStringList() : QStringList { adres }) << kod;
        bledy.clear();
    }
}
