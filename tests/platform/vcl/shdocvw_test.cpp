// The web browser stand-in: the address it was sent to, shown as a link the desktop opens.
#include "platform/rtl/hooks.h"
#include "platform/vcl/shdocvw.h"

#include <QLabel>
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
