// The list window of a small module in the host: an MDI child that tells the host's main window
// of its life, or a modal window that tells it nothing.
#include "framework/lista_core_vcl_form.h"
#include "ramka/ramka_lista_vt.h"

#include "host/core/session.h"
#include "platform/vdx/vdxadodataset.h"
#include "tests/support/module_fixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace {

using Komunikat = km::test::HostMessage;

class OknoListy : public km::test::ModuleFixture
{
protected:
    // These are the library the tests open and the name of the window it shows; Lista() looks the
    // window up by that same name.
    OknoListy()
        : ModuleFixture(QStringLiteral("testmod.dll"), QStringLiteral("lista_zlecen_form"))
    { }

    // A fixed start keeps the clock the same on each run. The orders below are dated from January
    // to March 2024, before this moment.
    TDateTime PoczatekCzasu() const override { return EncodeDateTime(2024, 3, 31, 10, 0, 0, 0); }

    void PrzedOknemGlownym() override
    {
        // The module library in the host folder, its rights and its orders.
        ASSERT_EQ(::symlink(QFile::encodeName(QStringLiteral(KM_TESTMOD)).constData(),
                      QFile::encodeName(host.FilePath(QStringLiteral("testmod.so"))).constData()),
            0);
        // The name in the dll row is the one the tests hand to OpenModule, so the two must stay
        // equal.
        Baza()->Execute(
            QStringLiteral("insert into dll (nazwa, kod) values ('testmod.dll', 'TST_TESTMOD_MOD');"
                           "create table zlecenie_test (id int primary key, guid uniqueidentifier, "
                           "numer nvarchar(30), kontrahent nvarchar(100), data_zlec datetime, "
                           "data_real datetime, kwota money, zaplacone bit)"));
        // The captions of the module's columns.
        Baza()->Execute(QStringLiteral(
            "create temp table napisy (klucz text, tresc text);"
            "insert into napisy values ('Resstrings_IDS_Numer_zlecenia', 'Numer'), "
            "('Resstrings_IDS_Kontrahent', 'Kontrahent'), "
            "('Resstrings_IDS_Data_zlecenia', 'Data zlecenia'), "
            "('Resstrings_IDS_Data_realizacji', 'Data realizacji'), "
            "('Resstrings_IDS_Kwota', 'Kwota'), ('Resstrings_IDS_Zaplacone', 'Zapłacone');"
            "insert into ids (identyfikator) select klucz from napisy;"
            "insert into tlumaczenie (id_ids, id_jezyka, tresc) select i.id_ids, 1, n.tresc "
            "from napisy n join ids i on i.identyfikator = n.klucz;"
            "drop table napisy"));
        // The captions went straight into the tables, past the session, so it has to read its
        // texts again before a window asks for them.
        host::Session::Instance().ReloadTexts();
        // A TDateTime counts days from 30 December 1899; taking off 2 counts them from 1 January
        // 1900 instead. 1 March 2024 is 45352 in the first count and 45350 here.
        const double marzec = EncodeDate(2024, 3, 1).Val - 2;
        // Order 7, for example, becomes 'Z/7' for 'Kontrahent 0', dated 45343 (23 February) and
        // done on 45344, with amount 107 and paid set to 1. Odd orders are paid and even ones are
        // not. The tests rely on the count of 40.
        for (int i = 1; i <= 40; ++i)
            Baza()->Execute(QStringLiteral("insert into zlecenie_test values (%1, null, 'Z/%1', "
                                           "'Kontrahent %2', %3, %4, %5, %6)")
                                .arg(i)
                                .arg(i % 7)
                                .arg(marzec - i)
                                .arg(marzec - i + 1)
                                .arg(100 + i)
                                .arg(i % 2));
    }

    // The module's list window; its class lives in the module, so it is known by name.
    static Tlista_core_VCL_form *JakoLista(TComponent *c)
    {
        // The class name is checked before the static cast, and a null component gives null, so
        // the result of a failed lookup can be passed straight in.
        return c && c->InheritsFrom(QStringLiteral("Tlista_core_VCL_form"))
            ? static_cast<Tlista_core_VCL_form *>(c)
            : nullptr;
    }
    // Asks Application again on each call, so null shows that the window is gone. A pointer kept
    // from before a completed Close must not be followed.
    Tlista_core_VCL_form *Lista() const
    {
        return JakoLista(Application->FindComponent(QStringLiteral("lista_zlecen_form")));
    }
};

TEST_F(OknoListy, OpensAsAHostChildWindowAndTellsTheHostOfItsLife)
{
    ASSERT_TRUE(glowne->OpenModule(QStringLiteral("testmod.dll")));
    // The announcement is posted, not sent, so it arrives only when the queue is run.
    Application->ProcessMessages();
    Tlista_core_VCL_form *lista = Lista();
    ASSERT_NE(lista, nullptr);
    // Module and window handles are kept now, because the messages expected after closing carry
    // them when the window itself no longer exists.
    const HMODULE modul = Modul();
    const uintptr_t okno = Uchwyt(lista);
    // The caption goes out while the window is made; the posted announcement comes after.
    EXPECT_EQ(komunikaty, (std::vector<Komunikat> { { 0x490, okno }, { 0x48E, okno } }));
    EXPECT_EQ(lista->FormStyle(), fsMDIChild);
    EXPECT_EQ(lista->WindowState(), wsMaximized);
    EXPECT_TRUE(lista->Visible());
    EXPECT_EQ(lista->NazwaDll, "testmod.dll");
    EXPECT_EQ(lista->UchwytModulu, reinterpret_cast<intptr_t>(modul));
    EXPECT_EQ(glowne->Windows(), std::vector<TForm *> { lista });
    Tramka_lista_vtree *ramka = lista->Ramka;
    ASSERT_NE(ramka, nullptr);
    EXPECT_EQ(ramka->Parent(), lista);
    EXPECT_EQ(ramka->Align(), alClient);
    EXPECT_FALSE(ramka->Modalna);
    EXPECT_EQ(ramka->Lista->RecordCount(), 40);
    EXPECT_EQ(ramka->Lista->Connection(), Baza());

    // Drops the opening messages, so that the comparison below holds only those of the closing.
    komunikaty.clear();
    lista->Close();
    // Two rounds, so that messages posted while the first one runs also get their turn before the
    // library's count is checked.
    Application->ProcessMessages();
    Application->ProcessMessages();
    EXPECT_EQ(Lista(), nullptr);
    // The order counts: first the window reports its end, then a message carries the module's
    // handle. After that the library must have no references left.
    EXPECT_EQ(komunikaty,
        (std::vector<Komunikat> {
            { 0x48F, okno }, { 0x7EF, reinterpret_cast<uintptr_t>(modul) } }));
    EXPECT_TRUE(glowne->Windows().empty());
    EXPECT_EQ(win::LibraryReferenceCount(modul), 0);
}

TEST_F(OknoListy, ABusyListKeepsItsWindowOpen)
{
    ASSERT_TRUE(glowne->OpenModule(QStringLiteral("testmod.dll")));
    Application->ProcessMessages();
    Tlista_core_VCL_form *lista = Lista();
    ASSERT_NE(lista, nullptr);
    // A busy frame must refuse the close. Comparing with the same pointer shows that the window
    // stayed, not that a new one was opened.
    lista->Ramka->Zajety = true;
    lista->Close();
    Application->ProcessMessages();
    EXPECT_EQ(Lista(), lista);
    // With the flag cleared the same window closes, so the refusal has left nothing behind that
    // blocks it.
    lista->Ramka->Zajety = false;
    lista->Close();
    Application->ProcessMessages();
    EXPECT_EQ(Lista(), nullptr);
}

TEST_F(OknoListy, AModalListTellsTheHostNothing)
{
    // The library is loaded here without the host's OpenModule, so the test holds the reference
    // itself and gives it back at the end.
    HMODULE modul = LoadLibrary(QStringLiteral("testmod.dll"));
    ASSERT_NE(modul, nullptr);
    const auto pokaz = reinterpret_cast<void (*)(int)>(GetProcAddress(modul, "_ShowListFormModal"));
    ASSERT_NE(pokaz, nullptr);
    // Neither start value can pass the checks below, so a responder that never ran or found no
    // list shows up as a failure.
    int wierszy = -1;
    bool modalna = false;
    // Has to stand before the call that shows the window, since a modal call returns only after
    // the window closes. The responder closes it even when the cast gives null, so the test isn't
    // left waiting.
    km::test::ModalResponder odpowiedz(
        QStringLiteral("lista_zlecen_form"), [&](vcl::modal::Window &w) {
            auto *lista = JakoLista(w.Form);
            if (lista && lista->Ramka) {
                wierszy = lista->Ramka->Lista->RecordCount();
                modalna = lista->Ramka->Modalna;
                EXPECT_NE(lista->FormStyle(), fsMDIChild);
            }
            w.Close(mrOk);
        });
    komunikaty.clear();
    pokaz(1);
    Application->ProcessMessages();
    EXPECT_EQ(wierszy, 40);
    EXPECT_TRUE(modalna);
    EXPECT_TRUE(komunikaty.empty());
    EXPECT_EQ(Lista(), nullptr);
    // Freed only after the window is gone, because the window's code lives in this library.
    FreeLibrary(modul);
}

// The list window as the host shows it, written to the build folder for a look.
TEST_F(OknoListy, Screenshot)
{
    ASSERT_TRUE(glowne->OpenModule(QStringLiteral("testmod.dll")));
    Application->ProcessMessages();
    Tlista_core_VCL_form *lista = Lista();
    ASSERT_NE(lista, nullptr);
    TVDXVirtualDBGrid *siatka = lista->Ramka->ListaGrid;
    // Two neighbouring rows are selected so that the picture shows the selection too.
    siatka->SetSelected(siatka->NodeAt(2), true);
    siatka->SetSelected(siatka->NodeAt(3), true);
    Application->ProcessMessages();
    const QImage obraz = glowne->Widget()->grab().toImage();
    EXPECT_FALSE(obraz.isNull());
    // QImage::save doesn't create folders, so the path is made first.
    QDir().mkpath(QStringLiteral(KM_SCREENSHOT_DIR));
    EXPECT_TRUE(obraz.save(QStringLiteral(KM_SCREENSHOT_DIR "/lista_zlecen.png")));
}

} // namespace
