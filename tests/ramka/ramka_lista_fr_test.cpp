#include "tests/ramka/lista_pozycji.h"

#include "platform/vcl/comctrls.h"
#include "platform/win/messages.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

namespace km::test {
namespace {

using ListaPozycji = ListaPozycjiFixture;

TEST_F(ListaPozycji, OpensOverItsDatasetAsDesigned)
{
    Wypelnij(3);
    Otworz();
    EXPECT_EQ(ramka->Lista->RecordCount(), 3);
    EXPECT_TRUE(ramka->wczytano);
    EXPECT_EQ(ramka->ListaGrid->Columns()->Count(), 5);
    EXPECT_FALSE(ramka->usunfiltry->Enabled());
    EXPECT_FALSE(ramka->tbImportZPliku->Visible());
    EXPECT_FALSE(ramka->tbExportDoPliku->Visible());
    EXPECT_TRUE(ramka->SD->Filter().contains(QStringLiteral("|*.csv|")));
    EXPECT_TRUE(ramka->SD->Filter().endsWith(QStringLiteral("|*.html")));
    EXPECT_EQ(ramka->FindComponent(QStringLiteral("ListaGrid")), ramka->ListaGrid);
    EXPECT_EQ(ramka->kolumnyCheckBox.Count(), 2);
    // The money field shows two decimals; the current row starts checked.
    auto *kwota = qobject_cast<TNumericField *>(ramka->Lista->FieldByName(QStringLiteral("kwota")));
    ASSERT_TRUE(kwota);
    EXPECT_EQ(kwota->DisplayFormat(), QStringLiteral("#0.00"));
    EXPECT_TRUE(ramka->zaznaczone.CzyZaznaczony(sIdGuid(1)));
    EXPECT_EQ(ramka->zaznaczone.LiczbaZaznaczonych(), 1);
}

TEST_F(ListaPozycji, NumericFieldsTakeTheirDecimals)
{
    Wypelnij(1);
    przygotuj = [](RamkaPozycji *r) {
        r->Lista->SetCommandText(
            QStringLiteral("select id, kwota, kwota as k4, kwota as k3, kwota as k0, kwota as k2, "
                           "kwota as kp from pozycja_test"));
        for (auto [pole, miejsca] : { std::pair { "k4", "4" }, { "k3", "3" }, { "k0", "0" },
                 { "k2", "2" }, { "kp", "" } }) {
            r->polaLiczbowe.Add(QString::fromLatin1(pole));
            r->miejscaPoPrzecinku.Add(QString::fromLatin1(miejsca));
        }
    };
    Otworz();
    for (auto [pole, format] : { std::pair { "k4", ",0.0000" }, { "k3", ",0.000" }, { "k0", ",0" },
             { "k2", ",0.00" }, { "kp", ",0.00" } }) {
        auto *f
            = qobject_cast<TNumericField *>(ramka->Lista->FieldByName(QString::fromLatin1(pole)));
        ASSERT_TRUE(f) << pole;
        EXPECT_EQ(f->DisplayFormat(), QString::fromLatin1(format)) << pole;
    }
}

TEST_F(ListaPozycji, ButtonsFollowRowsAndRights)
{
    struct Przypadek
    {
        int wiersze;
        int prawa;
        bool nowy, edycja, usun, podglad, zapisz, import, zaznaczWszystkie;
    };
    const Przypadek przypadki[] = {
        { 3, 1, true, true, true, true, true, true, true },
        { 3, 0, false, true, false, true, true, false, true },
        { 0, 1, true, false, false, false, false, true, false },
        { 0, 0, false, false, false, false, false, false, false },
    };
    for (const Przypadek &p : przypadki) {
        Baza()->Execute(QStringLiteral("delete from pozycja_test"));
        Wypelnij(p.wiersze);
        Otworz(p.prawa);
        ramka->UstawPrzyciski();
        const std::string opis
            = std::to_string(p.wiersze) + " rows, rights " + std::to_string(p.prawa);
        EXPECT_EQ(ramka->nowy->Enabled(), p.nowy) << opis;
        EXPECT_EQ(ramka->edycja->Enabled(), p.edycja) << opis;
        EXPECT_EQ(ramka->usun->Enabled(), p.usun) << opis;
        EXPECT_EQ(ramka->pusun->Enabled(), p.usun) << opis;
        EXPECT_EQ(ramka->podglad->Enabled(), p.podglad) << opis;
        EXPECT_EQ(ramka->zapisz->Enabled(), p.zapisz) << opis;
        EXPECT_EQ(ramka->tbImportZPliku->Enabled(), p.import) << opis;
        EXPECT_EQ(ramka->pZaznaczAll->Enabled(), p.zaznaczWszystkie) << opis;
        EXPECT_FALSE(ramka->nkopiowanie->Visible());
        Zamknij();
    }
}

TEST_F(ListaPozycji, SelectAllShowsOnlyForTheFramesOwnCheckColumn)
{
    Wypelnij(2);
    Otworz();
    EXPECT_TRUE(ramka->pZaznaczAll->Visible());
    ramka->kolumnyCheckBox.Clear();
    ramka->kolumnyCheckBox.Add(QStringLiteral("zaplacone"));
    ramka->kolumnyCheckBox.Add(QStringLiteral("czy_zaznaczono_ramka"));
    ramka->UstawPrzyciski();
    EXPECT_FALSE(ramka->pZaznaczAll->Visible());
    EXPECT_FALSE(ramka->pOdznaczAll->Visible());
    EXPECT_FALSE(ramka->NZaznaczKreska->Visible());
}

TEST_F(ListaPozycji, DisabledGridDisablesEveryButtonButADerivedToolBars)
{
    Wypelnij(2);
    Otworz();
    auto *pasek = new TToolBar(ramka);
    pasek->SetName(QStringLiteral("ToolBar1"));
    pasek->SetParent(ramka);
    auto *wlasny = new TToolButton(ramka);
    wlasny->SetParent(pasek);
    ramka->ListaGrid->SetEnabled(false);
    ramka->UstawPrzyciski();
    for (TToolButton *b :
        { ramka->nowy, ramka->odswiez, ramka->bZapiszFiltryListy, ramka->widoczne })
        EXPECT_FALSE(b->Enabled()) << b->Name().toStdString();
    EXPECT_TRUE(wlasny->Enabled());
}

TEST_F(ListaPozycji, HiddenOrDisabledPreviewLosesItsShortcutForGood)
{
    Wypelnij(1);
    Otworz();
    EXPECT_NE(ramka->ppodglad->ShortCut(), 0);
    ramka->Lista->Close();
    ramka->UstawPrzyciski();
    EXPECT_EQ(ramka->ppodglad->ShortCut(), 0);
    EXPECT_EQ(ramka->pzapisz->ShortCut(), 0);
    ramka->OtworzListe();
    ramka->UstawPrzyciski();
    EXPECT_TRUE(ramka->ppodglad->Enabled());
    EXPECT_EQ(ramka->ppodglad->ShortCut(), 0);
}

// Scrolling onto an ordinary row gives back what the list allowed before, never more: the
// delete right, a list without editing and a disabled grid keep their buttons off.
TEST_F(ListaPozycji, SystemRowsNeverWidenTheButtonsOnScroll)
{
    struct Przypadek
    {
        const char *opis;
        std::function<void(RamkaPozycji *)> ustaw;
        bool edycja, usun;
    };
    const Przypadek przypadki[] = {
        { "allowed", [](RamkaPozycji *) {}, true, true },
        { "no editing", [](RamkaPozycji *r) { r->bezEdycji = true; }, false, true },
        { "grid disabled", [](RamkaPozycji *r) { r->ListaGrid->SetEnabled(false); }, false, false },
        { "no delete right on a tab",
            [this](RamkaPozycji *r) {
                Ustaw("upr_usun_rekord", Variant(false));
                auto *strony = new TPageControl(okno.data());
                strony->SetParent(okno.data());
                auto *zakladka = new TTabSheet(okno.data());
                zakladka->SetPageControl(strony);
                r->SetParent(zakladka);
                r->trybPomocniczy = false;
            },
            true, false },
    };
    for (const Przypadek &p : przypadki) {
        Baza()->Execute(QStringLiteral("delete from pozycja_test"));
        Wypelnij(3);
        Baza()->Execute(QStringLiteral("update pozycja_test set system = '1' where id = 2"));
        przygotuj = [&p](RamkaPozycji *r) {
            r->trybWierszySystemowych = true;
            p.ustaw(r);
        };
        Otworz();
        ramka->UstawPrzyciski();
        ramka->Lista->Next();
        EXPECT_FALSE(ramka->edycja->Enabled()) << p.opis;
        EXPECT_FALSE(ramka->usun->Enabled()) << p.opis;
        ramka->Lista->Next();
        EXPECT_EQ(ramka->edycja->Enabled(), p.edycja) << p.opis;
        EXPECT_EQ(ramka->pedycja->Enabled(), p.edycja) << p.opis;
        EXPECT_EQ(ramka->usun->Enabled(), p.usun) << p.opis;
        EXPECT_EQ(ramka->pusun->Enabled(), p.usun) << p.opis;
        Zamknij();
        Ustaw("upr_usun_rekord", Variant(true));
    }
}

TEST_F(ListaPozycji, WithoutWriteRightsSystemModeKeepsEditingOff)
{
    Wypelnij(2);
    przygotuj = [](RamkaPozycji *r) { r->trybWierszySystemowych = true; };
    Otworz(0);
    ramka->UstawPrzyciski();
    ramka->Lista->Next();
    EXPECT_FALSE(ramka->edycja->Enabled());
    EXPECT_FALSE(ramka->usun->Enabled());
}

// ---------------------------------------------------------------------------------------------
// Refresh and status bar

QString Plik(const QString &sciezka)
{
    QFile f(sciezka);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST_F(ListaPozycji, RefreshKeepsTheRecordOrStaysWhereTheOpenPutIt)
{
    Wypelnij(5);
    Otworz();
    ramka->UstawRekordWgId(3, QStringLiteral("id"));
    Baza()->Execute(QStringLiteral("insert into pozycja_test (id, nazwa) values (6, 'nowa')"));
    ramka->odswiezClick(ramka->odswiez);
    EXPECT_EQ(ramka->Lista->RecordCount(), 6);
    EXPECT_EQ(ramka->Lista->FieldByName(QStringLiteral("id"))->AsInteger(), 3);
    EXPECT_FALSE(ramka->bezMalowania);

    Baza()->Execute(QStringLiteral("delete from pozycja_test where id = 3"));
    ramka->odswiezClick(ramka->odswiez);
    EXPECT_EQ(ramka->Lista->RecordCount(), 5);
    EXPECT_EQ(ramka->Lista->RecNo(), 1);
}

// A refresh that fails is logged, and the list still paints and refreshes afterwards.
TEST_F(ListaPozycji, RefreshErrorDoesNotSilenceTheList)
{
    Wypelnij(3);
    Otworz();
    ramka->rzucajPrzyOtwarciu = true;
    ramka->odswiezClick(ramka->odswiez);
    EXPECT_FALSE(ramka->bezMalowania);
    EXPECT_TRUE(Plik(host.FilePath(QStringLiteral("debug.log")))
                    .contains(QStringLiteral("Tramka_lista_frame::odswiezClick")));

    ramka->rzucajPrzyOtwarciu = false;
    Baza()->Execute(QStringLiteral("insert into pozycja_test (id, nazwa) values (4, 'nowa')"));
    ramka->odswiezClick(ramka->odswiez);
    EXPECT_TRUE(ramka->Lista->Active());
    EXPECT_EQ(ramka->Lista->RecordCount(), 4);
    EXPECT_FALSE(ramka->bezMalowania);
}

TEST_F(ListaPozycji, RecordCountShowsSeveralCheckedRows)
{
    Wypelnij(4);
    Otworz();
    const QString przed = PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Ilosc_rekordow"));
    EXPECT_EQ(ramka->StatusBar->Panels()->Items(1)->Text(), przed + QStringLiteral("4"));
    ramka->zaznaczone.Zaznacz(sIdGuid(2));
    ramka->zaznaczone.Zaznacz(sIdGuid(3));
    ramka->PokazLiczbeRekordow();
    EXPECT_EQ(ramka->StatusBar->Panels()->Items(1)->Text(), przed + QStringLiteral("3/4"));
    ramka->wielokrotneZaznaczanie = false;
    ramka->PokazLiczbeRekordow();
    EXPECT_EQ(ramka->StatusBar->Panels()->Items(1)->Text(), przed + QStringLiteral("4"));
    ramka->Lista->Close();
    ramka->PokazLiczbeRekordow();
    EXPECT_EQ(ramka->StatusBar->Panels()->Items(1)->Text(), QString());
}

TEST_F(ListaPozycji, SaveProgressFillsItsPanel)
{
    Wypelnij(1);
    Otworz();
    ramka->zapisWToku = true;
    TStatusPanel *panel = ramka->StatusBar->Panels()->Items(2);
    const TRect r { 0, 0, 100, 20 };
    for (auto [tekst, kolor] :
        { std::pair { "44", clBlack }, { "45", clYellow }, { "12.9", clBlack } }) {
        QImage obraz(100, 20, QImage::Format_ARGB32);
        obraz.fill(Qt::gray);
        ramka->StatusBar->Canvas()->BindDevice(&obraz);
        panel->SetText(QString::fromLatin1(tekst));
        ramka->StatusBarDrawPanel(ramka->StatusBar, panel, r);
        ramka->StatusBar->Canvas()->BindDevice(nullptr);
        const int p = int(QString::fromLatin1(tekst).toDouble());
        EXPECT_EQ(ramka->StatusBar->Canvas()->Font()->Color(), kolor) << tekst;
        // Navy up to the percentage, white after it, inside the navy frame.
        EXPECT_EQ(obraz.pixelColor(p - 2, 18), QColor(0, 0, 128)) << tekst;
        EXPECT_EQ(obraz.pixelColor(p + 1, 18), QColor(Qt::white)) << tekst;
    }
}

} // namespace
} // namespace km::test
