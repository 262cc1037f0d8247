// The rate list in the host, through the loaded module, on the demo rates: which rates it lists
// (the company's and the system rates, in the user's language, within the date range, only the
// current ones or all), the delete rule, and how the check box and the row selection act.
#include "tests/modules/minrates/minrates_fixture.h"
#include "tests/support/wait_until.h"

#include "platform/ostoja/kontekst.h"
#include "platform/ostoja/rozstawkaminimalna.h"
#include "platform/ostoja/rozstawkaminimalnawartosc.h"
#include "platform/ostoja/sysfirma.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vdx/vdxadodataset.h"
#include "platform/vdx/vdxdatetimepicker.h"
#include "platform/vdx/vdxdbgrid.h"
#include "platform/vdx/vdxedits.h"
#include "platform/win/messages.h"

#include "platform/vcl/thread.h"
#include "platform/vdx/vdxcontrols.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <functional>

namespace {


TComponent *Znajdz(TComponent *korzen, const QString &nazwa);

class ListaStawek : public km::test::ModulFixture
{
protected:
    // The list opened from the host menu, with its frame's controls.
    void Otworz()
    {
        okno = OtworzZHosta();
        ASSERT_NE(okno, nullptr);
        Podlacz();
    }
    void Podlacz()
    {
        ramka = Komponent<TFrame>(okno, "lista_stawka_minimalna_frame");
        lista = Komponent<TVDXADODataSet>(ramka, "Lista");
        siatka = Komponent<TVDXVirtualDBGrid>(ramka, "ListaGrid");
        tylkoAktualne = Komponent<TCheckBox>(ramka, "TylkoAktualneCK");
        usun = Komponent<TToolButton>(ramka, "usun");
    }

    // The ids of the listed rates, ascending.
    QStringList Stawki()
    {
        QStringList ids = Wiersze(lista, { QStringLiteral("id") });
        std::sort(ids.begin(), ids.end(),
            [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
        return ids;
    }

    // Selects the grid row of a rate as a click would.
    void Zaznacz(int id)
    {
        for (PVirtualNode w = siatka->GetFirst(); w; w = siatka->GetNext(w))
            if (siatka->GetNodeData(w)->id == id) {
                siatka->ClearSelection();
                siatka->AddToSelection(w);
                return;
            }
        ADD_FAILURE() << "no row of rate " << id;
    }

    // The edit window of a row, opened in the host, with its amount changed and its refresh
    // run; null when it did not open.
    TForm *ZmienionaEdycja(TVDXFloatEdit *&kwota, const QString &nowa)
    {
        auto *edycja
            = qobject_cast<TForm *>(Znajdz(Application, "edycja_stawka_minimalna_form"));
        if (!edycja)
            return nullptr;
        kwota = Komponent<TVDXFloatEdit>(edycja, "kwotaFE");
        kwota->SetText(nowa);
        auto *zapisz = Komponent<TButton>(edycja, "zapisz");
        return km::test::WaitUntil([&] { return zapisz->Enabled(); }) ? edycja : nullptr;
    }

    TForm *okno = nullptr;
    TFrame *ramka = nullptr;
    TVDXADODataSet *lista = nullptr;
    TVDXVirtualDBGrid *siatka = nullptr;
    TCheckBox *tylkoAktualne = nullptr;
    TToolButton *usun = nullptr;
};

TEST_F(ListaStawek, ListsTheCompanysAndTheSystemRatesValidNowOrAll)
{
    // A rate of another company is never listed.
    Wykonaj(QStringLiteral("insert into RozStawkaMinimalna (id_sm, id_p, id_f, data_od, kwota, "
                           "waluta, tools_kod) values (20, 10, 2, %1, 15, 'EUR', 0)")
                .arg(Dzien(2024, 1, 1)));
    Otworz();
    EXPECT_TRUE(tylkoAktualne->Checked());
    EXPECT_EQ(tylkoAktualne->Caption(), "Pokaż tylko aktualne pozycje");
    EXPECT_EQ(Stawki(), (QStringList { "2", "3", "5", "7", "8", "10", "12", "13" }));
    lista->Locate(QStringLiteral("id"), 5, 0);
    EXPECT_EQ(Wiersze(lista,
                  { "panstwo", "data_od", "data_do", "kwota", "waluta", "opis", "stawka_sys",
                      "id_f", "tools_kod", "id_p", "id_jezyka" })
                  .filter(QStringLiteral("Kierowca, grupa 4")),
        QStringList { "Francja|01.05.2024|NULL|12,1|EUR|Kierowca, grupa 4 (współczynnik "
                      "120M)|0|1|3|10|1" });

    // Unticked, the expired rates join (the list reopens at once).
    tylkoAktualne->SetChecked(false);
    EXPECT_EQ(Stawki(),
        (QStringList { "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13" }));
    const QStringList systemowe
        = Wiersze(lista, { "id", "stawka_sys" }).filter(QRegularExpression("\\|1$"));
    EXPECT_EQ(systemowe.size(), 7);
}

TEST_F(ListaStawek, OnlyCurrentListsARateThroughItsLastDay)
{
    // Now is 15 June 2024, 10:00. The edit window stores a month chosen as the end as that
    // month's last day at 00:00; such a rate is valid through that day.
    const struct
    {
        int id;
        double od, doDnia; // 0: open-ended
        bool listed;
    } przypadki[] = {
        { 30, Dzien(2024, 6, 15), 0, true }, // starts today
        { 31, Dzien(2024, 6, 16), 0, false }, // starts tomorrow
        { 32, Dzien(2024, 1, 1), Dzien(2024, 6, 14), false }, // ended yesterday
        { 33, Dzien(2024, 1, 1), Dzien(2024, 6, 15), true }, // ends today
        { 34, Dzien(2024, 1, 1), Dzien(2024, 6, 15) + 0.25, true }, // ends today at 06:00
        { 35, Dzien(2024, 1, 1), Dzien(2024, 6, 16), true }, // ends tomorrow
    };
    Wykonaj(QStringLiteral("delete from RozStawkaMinimalna"));
    for (const auto &p : przypadki)
        Wykonaj(QStringLiteral("insert into RozStawkaMinimalna (id_sm, id_p, id_f, data_od, "
                               "data_do, kwota, waluta, tools_kod) values (%1, 3, 1, %2, %3, 10, "
                               "'EUR', 15)")
                    .arg(p.id)
                    .arg(p.od)
                    .arg(p.doDnia ? QString::number(p.doDnia, 'f', 4) : QStringLiteral("null")));
    QStringList oczekiwane;
    for (const auto &p : przypadki)
        if (p.listed)
            oczekiwane << QString::number(p.id);

    // The list the host opens asks the database; over a caller's list the frame judges the
    // caller's objects itself. Both list the same rates.
    Otworz();
    EXPECT_EQ(Stawki(), oczekiwane) << "database's list";

    TSysFirma firma(1, Baza(), true, false);
    TRozListaStawkaMinimalna *stawki = firma.Get_Kontekst()->Get_RozListaStawkaMinimalna();
    stawki->PobierzListe(true, false);
    QStringList nadListaWywolujacego;
    km::test::ModalResponder odpowiedz("Tlista_stawka_minimalna_form", [&](vcl::modal::Window &w) {
        okno = w.Form;
        Podlacz();
        if (!lista->Active() && w.Step < 150)
            return; // a delayed refresh may be refilling it
        nadListaWywolujacego = Stawki();
        w.Close(mrCancel);
    });
    Eksport(contract::minrates::ShowListFormModal)(stawki, false, TDateTime(0.0), TDateTime(0.0));
    EXPECT_EQ(nadListaWywolujacego, oczekiwane) << "caller's list";
}

TEST_F(ListaStawek, TheDateRangeBoundsStartAndEnd)
{
    Otworz();
    tylkoAktualne->SetChecked(false);
    auto *zakres = Komponent<TVDXComboBox>(ramka, "zakres_dat");
    auto *od = Komponent<TVDXDateTimePickerEdit>(ramka, "okres_od");
    auto *do_ = Komponent<TVDXDateTimePickerEdit>(ramka, "okres_do");
    // Show all is the list's range at start.
    EXPECT_EQ(reinterpret_cast<intptr_t>(zakres->Items()->Objects(zakres->ItemIndex())), 90);

    // Rates starting on or after the start and ending by the end, or open-ended (whenever
    // they start).
    const struct
    {
        TDateTime od, do_;
        QStringList ids;
    } przypadki[] = {
        { EncodeDate(2023, 1, 1), EncodeDate(2023, 12, 31),
            { "2", "3", "5", "6", "7", "8", "10", "12", "13" } },
        { EncodeDate(2023, 1, 1), EncodeDate(2024, 4, 30),
            { "2", "3", "4", "5", "6", "7", "8", "10", "12", "13" } },
        { EncodeDate(2022, 1, 1), EncodeDate(2023, 6, 30),
            { "2", "3", "5", "7", "8", "10", "11", "12", "13" } },
        { EncodeDate(2024, 5, 1), EncodeDate(2024, 12, 31), { "5" } },
    };
    zakres->SetItemIndex(zakres->Items()->IndexOfObject(nullptr)); // the user's own range
    zakres->OnChange(zakres);
    for (const auto &p : przypadki) {
        od->SetDate(p.od);
        do_->SetDate(p.do_);
        Komponent<TToolButton>(ramka, "odswiez")->Click();
        EXPECT_EQ(Stawki(), p.ids) << FormatDateTime("yyyy-mm-dd", p.od).toStdString();
    }
}

TEST_F(ListaStawek, DatesShowAsMonthAndYear)
{
    Otworz();
    lista->Locate(QStringLiteral("id"), 5, 0);
    EXPECT_EQ(lista->FieldByName("data_od")->DisplayText(), "maj 2024");
    EXPECT_EQ(lista->FieldByName("data_do")->DisplayText(), "");

    // The range's pickers show months for the date kind chosen at start and for each one chosen.
    auto *rodzaj = Komponent<TVDXComboBox>(ramka, "ktora_data");
    auto *od = Komponent<TVDXDateTimePickerEdit>(ramka, "okres_od");
    auto *do_ = Komponent<TVDXDateTimePickerEdit>(ramka, "okres_do");
    ASSERT_EQ(rodzaj->Items()->Count(), 2);
    for (int i = -1; i < rodzaj->Items()->Count(); ++i) {
        if (i >= 0) {
            rodzaj->SetItemIndex(i);
            rodzaj->OnChange(rodzaj);
        }
        const std::string kind = rodzaj->Items()->Strings(rodzaj->ItemIndex()).toStdString();
        EXPECT_EQ(od->View(), dvMonth) << kind;
        EXPECT_EQ(do_->View(), dvMonth) << kind;
    }
}

// Every month and year shows whole in the date columns as the list opens, in the user's language.
class ListaStawekUzytkownika : public ListaStawek, public testing::WithParamInterface<const char *>
{
protected:
    QString Login() const override { return QString::fromLatin1(GetParam()); }
};

TEST_P(ListaStawekUzytkownika, DateColumnsShowEveryMonthWhole)
{
    Otworz();
    ASSERT_NE(ramka, nullptr);
    TCanvas plotno;
    plotno.Font()->Assign(siatka->Font());
    plotno.Font()->SetStyle(TFontStyles { fsBold });
    for (const char *pole : { "data_od", "data_do" }) {
        TColumn *kolumna = nullptr;
        for (int i = 0; i < siatka->Columns()->Count(); ++i)
            if (siatka->Columns()->Items(i)->FieldName() == QLatin1String(pole))
                kolumna = siatka->Columns()->Items(i);
        ASSERT_NE(kolumna, nullptr) << pole;
        for (int miesiac = 1; miesiac <= 12; ++miesiac) {
            const QString tekst
                = FormatDateTime(QStringLiteral("MMMM yyyy"), EncodeDate(2024, miesiac, 1));
            EXPECT_GE(kolumna->Width(), plotno.TextWidth(tekst) + 8)
                << pole << " " << tekst.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    PolishAndEnglish, ListaStawekUzytkownika, testing::Values("admin", "jkowalski"));

TEST_F(ListaStawek, SystemRatesCannotBeDeletedAndCompanyRatesOnlyWithWriteAccess)
{
    const auto execute = [this] {
        EXPECT_TRUE(glowne->OpenModule(QStringLiteral("minrates.dll")));
        return Eksport(contract::module::Execute);
    }();
    for (const int fl : { 1, 0 }) {
        TComponent obcy(nullptr);
        execute(&obcy, fl);
        Application->ProcessMessages();
        okno = OknaListy().back();
        Podlacz();
        // A click on a row decides, whatever row the list stood on.
        for (const auto &[id, mozna] :
            { std::pair { 7, false }, { 8, fl == 1 }, { 2, false }, { 13, fl == 1 } }) {
            Zaznacz(id);
            EXPECT_EQ(lista->FieldByName("id")->AsInteger(), id);
            EXPECT_EQ(usun->Enabled(), mozna) << "rate " << id << ", access " << fl;
            EXPECT_EQ(Komponent<TMenuItem>(ramka, "pusun")->Enabled(), mozna);
        }
    }
}

TEST_F(ListaStawek, ACompanyRateIsDeletedAfterTheQuestion)
{
    Otworz();
    QStringList pytania;
    km::test::ModalResponder odpowiedz("TMessageForm", [&](vcl::modal::Window &w) {
        pytania << w.Text;
        w.Close(IDYES);
    });
    Zaznacz(13);
    EXPECT_EQ(lista->FieldByName("id")->AsInteger(), 13);
    EXPECT_EQ(lista->FieldByName("stawka_sys")->AsInteger(), 0);
    ASSERT_TRUE(usun->Enabled());
    usun->Click();
    Application->ProcessMessages();
    EXPECT_EQ(pytania.size(), 1);
    EXPECT_EQ(Stawki(), (QStringList { "2", "3", "5", "7", "8", "10", "12" }));
    TADOQuery q;
    q.SetConnection(Baza());
    q.SQL()->SetText("select count(*) from RozStawkaMinimalna where id_sm = 13");
    q.Open();
    EXPECT_EQ(q.Fields()->Fields(0)->AsInteger(), 0);
}

// Another host changes a rate after this list showed it: its delete here is refused as a stale
// save is, and the other host's change stays. Shown again, the rate goes.
TEST_F(ListaStawek, ARateAnotherHostChangedSinceTheListShowedItIsNotDeleted)
{
    Otworz();
    {
        TSysFirma inna(1, nullptr, true, false);
        TRozStawkaMinimalna stawka(inna.Get_Kontekst(), 13, true);
        stawka.Set_kwota(Currency(12.99));
        ASSERT_TRUE(stawka.Zapisz()) << stawka.Get_blad_zapisu().toStdString();
    }
    QStringList komunikaty;
    km::test::ModalResponder odpowiedz("TMessageForm", [&](vcl::modal::Window &w) {
        komunikaty << w.Text;
        w.Close(IDYES);
    });
    const auto kwota = [this] {
        TADOQuery q;
        q.SetConnection(Baza());
        q.SQL()->SetText("select count(*) || '|' || ifnull(max(kwota), '-') from "
                         "RozStawkaMinimalna where id_sm = 13");
        q.Open();
        return q.Fields()->Fields(0)->AsString();
    };
    Zaznacz(13);
    usun->Click();
    Application->ProcessMessages();
    ASSERT_EQ(komunikaty.size(), 2);
    EXPECT_TRUE(komunikaty[1].contains("Rekord został zmieniony przez innego użytkownika."))
        << komunikaty[1].toStdString();
    EXPECT_EQ(kwota(), "1|12.99");
    EXPECT_TRUE(Stawki().contains("13"));

    Komponent<TToolButton>(ramka, "odswiez")->Click();
    Application->ProcessMessages();
    komunikaty.clear();
    Zaznacz(13);
    usun->Click();
    Application->ProcessMessages();
    EXPECT_EQ(komunikaty.size(), 1) << komunikaty.join("\n").toStdString();
    EXPECT_EQ(kwota(), "0|-");
}

// Another host changes one value row of rate 8 after this list showed it; the rate's own columns
// stay as they were. Deleted here alone or with another rate, rate 8 is refused with the delete's
// words in the user's language, and keeps the other host's row.
TEST_P(ListaStawekUzytkownika, ARateWhoseValueRowAnotherHostChangedIsNotDeleted)
{
    const bool poPolsku = QString::fromLatin1(GetParam()) == QLatin1String("admin");
    const QString odmowa = poPolsku
        ? QStringLiteral("Rekord został zmieniony przez innego użytkownika. Rekordu nie usunięto.")
        : QStringLiteral(
            "The record has been changed by another user. The record was not deleted.");
    const auto wiersze = [this] {
        TADOQuery q;
        q.SetConnection(Baza());
        q.SQL()->SetText("select group_concat(kwota, '|') from (select kwota from "
                         "RozStawkaMinimalnaWartosc where id_sm = 8 order by id_smw)");
        q.Open();
        return q.Fields()->Fields(0)->AsString();
    };
    Otworz();
    km::test::ModalResponder postep(QStringLiteral("NewProgressForm"), [](vcl::modal::Window &) {});
    const struct
    {
        const char *droga;
        std::vector<int> zaznaczone;
        double nowaKwota;
    } drogi[] = { { "the rate alone", { 8 }, 15.2 }, { "with rate 13", { 8, 13 }, 15.5 } };
    for (const auto &d : drogi) {
        SCOPED_TRACE(d.droga);
        Komponent<TToolButton>(ramka, "odswiez")->Click();
        Application->ProcessMessages();
        {
            TSysFirma inna(1, nullptr, true, false);
            TRozStawkaMinimalna stawka(inna.Get_Kontekst(), 8, true);
            auto *rzedy = stawka.Get_RozListaStawkaMinimalnaWartosc();
            rzedy->Get(rzedy->Size() - 1)->Set_kwota(Currency(d.nowaKwota));
            ASSERT_TRUE(stawka.Zapisz()) << stawka.Get_blad_zapisu().toStdString();
        }
        const QString poZmianie = wiersze();
        QStringList komunikaty;
        km::test::ModalResponder odpowiedz("TMessageForm", [&](vcl::modal::Window &w) {
            komunikaty << w.Text;
            w.Close(IDYES);
        });
        siatka->ClearSelection();
        for (PVirtualNode w = siatka->GetFirst(); w; w = siatka->GetNext(w))
            for (int id : d.zaznaczone)
                if (siatka->GetNodeData(w)->id == id)
                    siatka->AddToSelection(w);
        usun->Click();
        Application->ProcessMessages();
        ASSERT_EQ(komunikaty.size(), 2) << komunikaty.join("\n").toStdString();
        EXPECT_TRUE(komunikaty[1].contains(odmowa)) << komunikaty[1].toStdString();
        EXPECT_EQ(wiersze(), poZmianie);
        EXPECT_TRUE(poZmianie.endsWith(QString::number(d.nowaKwota))) << poZmianie.toStdString();
        EXPECT_EQ(Stawki().contains("13"), d.zaznaczone.size() == 1);
    }
}

// The first component of that name anywhere under the application's windows.
TComponent *Znajdz(TComponent *korzen, const QString &nazwa)
{
    if (korzen->Name() == nazwa)
        return korzen;
    for (int i = 0; i < korzen->ComponentCount(); ++i)
        if (TComponent *k = Znajdz(korzen->Components(i), nazwa))
            return k;
    return nullptr;
}

TEST_F(ListaStawek, OnlyACompanyRateIsChangedInTheGridItself)
{
    Otworz();
    siatka->SetFocusedColumn(siatka->Columns()->ColumnByFieldName("kwota")->Index());
    // A system rate belongs to every company: a typed digit starts no editor over its cell.
    for (const auto &[id, wSiatce] : { std::pair { 7, false }, { 13, true } }) {
        Zaznacz(id);
        PostMessage(siatka->Handle(), WM_KEYDOWN, 0x35 /* 5 */, 0);
        Application->ProcessMessages();
        auto *edytor = qobject_cast<TWinControl *>(Znajdz(ramka, "kwotaFE"));
        EXPECT_EQ(edytor && edytor->Showing(), wSiatce) << "rate " << id;
        if (edytor && edytor->Showing()) {
            PostMessage(edytor->Handle(), WM_KEYDOWN, 0x1B /* Esc */, 0);
            Application->ProcessMessages();
        }
    }
}

// The in-grid editor of an end date (Space, then Enter stores at once) takes what was typed:
// an emptied end makes the rate open-ended, stored as NULL after the same checks and question
// as in the edit window; a time alone is no date and stores nothing.
TEST_F(ListaStawek, TheGridsDateEditorStoresAnEmptiedEndAsOpenEnded)
{
    QStringList pytania;
    km::test::ModalResponder pytanie("TMessageForm", [&](vcl::modal::Window &w) {
        pytania << w.Text;
        w.Close(IDYES); // the overlap with the next rate of its kind is accepted
    });
    Otworz();
    // Rate 4 ended in April 2024: the list shows it among all rates.
    tylkoAktualne->SetChecked(false);
    Application->ProcessMessages();
    siatka->SetFocusedColumn(siatka->Columns()->ColumnByFieldName("data_do")->Index());
    const auto koniec = [this] {
        TADOQuery q;
        q.SetConnection(Baza());
        q.SQL()->SetText("select data_do from RozStawkaMinimalna where id_sm = 4");
        q.Open();
        return q.Fields()->Fields(0)->IsNull() ? QString("NULL")
                                               : q.Fields()->Fields(0)->AsString();
    };
    const QString przed = koniec();
    ASSERT_NE(przed, "NULL");
    for (const QString &wpis : { QString("12:30"), QString() }) {
        SCOPED_TRACE(wpis.toStdString());
        Zaznacz(4);
        PostMessage(siatka->Handle(), WM_KEYDOWN, 0x20 /* Space */, 0);
        Application->ProcessMessages();
        auto *edytor = qobject_cast<TVDXDateTimePickerEdit *>(Znajdz(ramka, "data_doDTPE"));
        ASSERT_TRUE(edytor && edytor->Showing());
        auto *pole = static_cast<QLineEdit *>(edytor->Widget());
        pole->selectAll();
        QKeyEvent usun(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(pole, &usun);
        for (QChar c : wpis) {
            QKeyEvent znak(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(pole, &znak);
        }
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(pole, &enter);
        Application->ProcessMessages();
        if (!wpis.isEmpty()) {
            // Refused: the editor shows the stored month again and stays; Esc leaves it.
            EXPECT_TRUE(edytor->Showing());
            EXPECT_FALSE(edytor->EditText().contains("1899")) << edytor->EditText().toStdString();
            EXPECT_EQ(koniec(), przed);
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(pole, &esc);
            Application->ProcessMessages();
            continue;
        }
        EXPECT_FALSE(edytor->Showing());
    }
    EXPECT_EQ(koniec(), "NULL");
    for (const QString &p : pytania)
        EXPECT_FALSE(p.contains("przed datą początku")) << p.toStdString();
}

// The in-grid editor of an end date offers "no date" in its drop-down; chosen and stored with
// Enter, the rate is open-ended. The start's editor offers none.
TEST_F(ListaStawek, NoDateChosenInTheGridsEndDateEditorStoresAnOpenEndedRate)
{
    km::test::ModalResponder pytanie("TMessageForm", [&](vcl::modal::Window &w) {
        w.Close(IDYES); // the overlap with the next rate of its kind is accepted
    });
    Otworz();
    tylkoAktualne->SetChecked(false);
    Application->ProcessMessages();
    const auto edytuj = [this](const char *pole, const char *nazwa) {
        siatka->SetFocusedColumn(siatka->Columns()->ColumnByFieldName(pole)->Index());
        Zaznacz(4);
        PostMessage(siatka->Handle(), WM_KEYDOWN, 0x20 /* Space */, 0);
        Application->ProcessMessages();
        auto *edytor = qobject_cast<TVDXDateTimePickerEdit *>(Znajdz(ramka, nazwa));
        EXPECT_TRUE(edytor && edytor->Showing()) << nazwa;
        if (edytor)
            edytor->DropDown();
        return edytor;
    };
    const auto brakDaty = [](TVDXDateTimePickerEdit *edytor) {
        return edytor->DropDownWidget()->findChild<QAbstractButton *>("noDate");
    };
    const auto wyjdz = [](TVDXDateTimePickerEdit *edytor, int klawisz) {
        QKeyEvent e(QEvent::KeyPress, klawisz, Qt::NoModifier);
        QApplication::sendEvent(edytor->Widget(), &e);
        Application->ProcessMessages();
    };

    TVDXDateTimePickerEdit *poczatek = edytuj("data_od", "data_odDTPE");
    ASSERT_NE(poczatek, nullptr);
    EXPECT_EQ(brakDaty(poczatek), nullptr);
    poczatek->CloseUp();
    wyjdz(poczatek, Qt::Key_Escape);

    TVDXDateTimePickerEdit *koniec = edytuj("data_do", "data_doDTPE");
    ASSERT_NE(koniec, nullptr);
    QAbstractButton *brak = brakDaty(koniec);
    ASSERT_NE(brak, nullptr);
    // Opened, the drop-down has the focus when the user chooses in it.
    Application->ProcessMessages();
    brak->click();
    Application->ProcessMessages();
    // The drop-down is the editor's own: using it leaves the grid's edit open.
    EXPECT_TRUE(koniec->Showing());
    EXPECT_EQ(koniec->EditText(), "");
    wyjdz(koniec, Qt::Key_Return);
    EXPECT_FALSE(koniec->Showing());
    TADOQuery q;
    q.SetConnection(Baza());
    q.SQL()->SetText("select data_do is null from RozStawkaMinimalna where id_sm = 4");
    q.Open();
    EXPECT_EQ(q.Fields()->Fields(0)->AsInteger(), 1);
}

TEST_F(ListaStawek, ARowOpensInItsEditWindowInTheHostAndItsSaveReachesTheList)
{
    Otworz();
    Zaznacz(5);
    komunikaty.clear();
    Komponent<TToolButton>(ramka, "edycja")->Click();
    Application->ProcessMessages();
    auto *okno = qobject_cast<TForm *>(Znajdz(Application, "edycja_stawka_minimalna_form"));
    ASSERT_NE(okno, nullptr);
    // The edit window sits in a host child window the host was told of.
    auto *kontener = qobject_cast<TForm *>(okno->Parent());
    ASSERT_NE(kontener, nullptr);
    EXPECT_EQ(kontener->FormStyle(), fsMDIChild);
    ASSERT_GE(komunikaty.size(), 2u);
    EXPECT_EQ(komunikaty.front(), (km::test::HostMessage { WM_LISTA_EDYCJA, 0 }));
    EXPECT_TRUE(std::find(komunikaty.begin(), komunikaty.end(),
                    km::test::HostMessage { WM_LISTA_EDYCJA, 1 })
        != komunikaty.end());
    // Titled by the list's caption template with the row's country.
    EXPECT_EQ(kontener->Caption(), "Edycja Francja");

    Komponent<TVDXFloatEdit>(okno, "kwotaFE")->SetText("12,75");
    auto *zapisz = Komponent<TButton>(okno, "zapisz");
    km::test::WaitUntil([&] { return zapisz->Enabled(); });
    zapisz->Click();
    Application->ProcessMessages();

    TADOQuery q;
    q.SetConnection(Baza());
    q.SQL()->SetText("select s.kwota, w.kwota from RozStawkaMinimalna s join "
                     "RozStawkaMinimalnaWartosc w on w.id_sm = s.id_sm where s.id_sm = 5");
    q.Open();
    EXPECT_EQ(q.Fields()->Fields(0)->AsFloat(), 12.75);
    EXPECT_EQ(q.Fields()->Fields(1)->AsFloat(), 12.75);
    EXPECT_TRUE(Wiersze(lista, { "id", "kwota" }).contains("5|12,75"));
    // The saved rate's window still names its country.
    EXPECT_EQ(kontener->Caption(), "Edycja Francja");
    Zamknij(kontener);
}

// A company rate, which the grid edits in place once typed into: after Tab moved the cell, a
// double click and Enter open it in its window all the same.
TEST_F(ListaStawek, ADoubleClickAndEnterOpenTheRateAfterTabMovedTheCell)
{
    Otworz();
    const struct
    {
        const char *what;
        std::function<void()> act;
    } przypadki[] = {
        { "double click",
            [&] {
                siatka->OnNodeDblClick(siatka,
                    THitInfo { siatka->GetFirstSelected(), siatka->FocusedColumn(), {}, {} });
            } },
        { "Enter", [&] { SendMessage(siatka->Handle(), WM_KEYDOWN, 0x0D, 0); } },
    };
    for (const auto &p : przypadki) {
        Zaznacz(5);
        siatka->SetFocusedColumn(0);
        SendMessage(siatka->Handle(), WM_KEYDOWN, 0x09 /* Tab */, 0);
        ASSERT_EQ(siatka->FocusedColumn(), 1) << p.what;
        p.act();
        Application->ProcessMessages();
        auto *edycja = qobject_cast<TForm *>(Znajdz(Application, "edycja_stawka_minimalna_form"));
        ASSERT_NE(edycja, nullptr) << p.what;
        EXPECT_EQ(qobject_cast<TForm *>(edycja->Parent())->Caption(), "Edycja Francja") << p.what;
        Zamknij(qobject_cast<TForm *>(edycja->Parent()));
    }
}

// Esc with unsaved changes, "Nie": the changes go, the window closes and the host goes on.
TEST_F(ListaStawek, EscapeAndNoDropTheChangesAndCloseTheEditWindow)
{
    Otworz();
    Zaznacz(5);
    Komponent<TToolButton>(ramka, "edycja")->Click();
    Application->ProcessMessages();
    TVDXFloatEdit *kwota = nullptr;
    QPointer<TForm> edycja = ZmienionaEdycja(kwota, "12,75");
    ASSERT_NE(edycja, nullptr);
    int pytania = 0;
    km::test::ModalResponder nie("TMessageForm", [&](vcl::modal::Window &w) {
        ++pytania;
        w.Close(IDNO);
    });
    uint16_t esc = 0x1B;
    edycja->OnKeyDown(edycja, esc, TShiftState());
    for (int i = 0; i < 5; ++i)
        Application->ProcessMessages();
    EXPECT_TRUE(edycja.isNull());
    EXPECT_GE(pytania, 1);
    TADOQuery q;
    q.SetConnection(Baza());
    q.SQL()->SetText("select kwota from RozStawkaMinimalna where id_sm = 5");
    q.Open();
    EXPECT_EQ(q.Fields()->Fields(0)->AsFloat(), 12.1);
    // The list still opens the row.
    Zaznacz(5);
    Komponent<TToolButton>(ramka, "edycja")->Click();
    Application->ProcessMessages();
    auto *znowu = qobject_cast<TForm *>(Znajdz(Application, "edycja_stawka_minimalna_form"));
    ASSERT_NE(znowu, nullptr);
    EXPECT_EQ(Komponent<TVDXFloatEdit>(znowu, "kwotaFE")->Text(), "12,1000");
    Zamknij(qobject_cast<TForm *>(znowu->Parent()));
}

// The list's edit windows live on the list's objects: closing the list asks them first, and
// those that agree go with it (here after another host deleted the rate; "Nie" drops the
// changes), so ending the host later finds nothing left over.
TEST_F(ListaStawek, ClosingTheListClosesTheEditWindowsItOpened)
{
    Otworz();
    Zaznacz(5);
    Komponent<TToolButton>(ramka, "edycja")->Click();
    Application->ProcessMessages();
    TVDXFloatEdit *kwota = nullptr;
    QPointer<TForm> edycja = ZmienionaEdycja(kwota, "12,75");
    ASSERT_NE(edycja, nullptr);
    QPointer<TForm> kontener = qobject_cast<TForm *>(edycja->Parent());
    Wykonaj("delete from RozStawkaMinimalnaWartosc where id_sm = 5");
    Wykonaj("delete from RozStawkaMinimalna where id_sm = 5");
    int pytania = 0;
    km::test::ModalResponder nie("TMessageForm", [&](vcl::modal::Window &w) {
        ++pytania;
        w.Close(IDNO);
    });
    Zamknij(okno);
    EXPECT_EQ(pytania, 1);
    EXPECT_TRUE(OknaListy().empty());
    EXPECT_TRUE(edycja.isNull());
    EXPECT_TRUE(kontener.isNull());
    glowne->Close(); // Narzędzia, Zakończ: nothing is left to ask
    Application->ProcessMessages();
    EXPECT_EQ(pytania, 1);
}

TEST_F(ListaStawek, ANewCompanyRateIsAddedThroughItsEditWindow)
{
    Otworz();
    Komponent<TToolButton>(ramka, "nowy")->Click();
    Application->ProcessMessages();
    auto *okno = qobject_cast<TForm *>(Znajdz(Application, "edycja_stawka_minimalna_form"));
    ASSERT_NE(okno, nullptr);
    const auto wybierz = [okno](const char *combo, const QString &tekst) {
        auto *c = Komponent<TComboBox>(okno, combo);
        c->SetItemIndex(c->Items()->IndexOf(tekst));
        ASSERT_GE(c->ItemIndex(), 0) << tekst.toStdString();
        c->OnSelect(c);
    };
    const auto poOdswiezeniu = [](const std::function<bool()> &gotowe) {
        km::test::WaitUntil(gotowe);
    };
    wybierz("panstwoCB", "Włochy");
    poOdswiezeniu([&] { return Komponent<TComboBox>(okno, "rodzajCB")->Items()->Count() == 4; });
    wybierz("rodzajCB", "Poziom 4");
    auto *od = Komponent<TVDXDateTimePickerEdit>(okno, "data_odDTPE");
    od->SetDate(EncodeDate(2024, 6, 1));
    od->OnChange(od);
    auto *kwota = Komponent<TVDXFloatEdit>(okno, "kwotaFE");
    poOdswiezeniu([&] { return kwota->Visible(); });
    kwota->SetText("11,2");
    auto *zapisz = Komponent<TButton>(okno, "zapisz");
    poOdswiezeniu([&] { return zapisz->Enabled(); });
    zapisz->Click();
    Application->ProcessMessages();

    TADOQuery q;
    q.SetConnection(Baza());
    q.SQL()->SetText("select id_sm, id_p, id_f, kwota, waluta, tools_kod from RozStawkaMinimalna "
                     "where id_sm > 13");
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(Wiersze(&q, { "id_p", "id_f", "kwota", "waluta", "tools_kod" }),
        QStringList { "4|1|11,2|EUR|14" });
    EXPECT_TRUE(Wiersze(lista, { "panstwo", "kwota", "opis", "stawka_sys" })
                    .contains("Włochy|11,2|Poziom 4|0"));
    Zamknij(qobject_cast<TForm *>(okno->Parent()));
}

TEST_F(ListaStawek, ACopyOfARowIsSavedAsANewRateAndTheRowStays)
{
    Otworz();
    Zaznacz(5);
    Komponent<TToolButton>(ramka, "nkopiowanie")->Click();
    Application->ProcessMessages();
    auto *okno = qobject_cast<TForm *>(Znajdz(Application, "edycja_stawka_minimalna_form"));
    ASSERT_NE(okno, nullptr);
    EXPECT_EQ(Komponent<TComboBox>(okno, "panstwoCB")->Text(), "Francja");
    Komponent<TVDXFloatEdit>(okno, "kwotaFE")->SetText("12,9");
    // The rate warns that the row's period already has a rate of its kind; saved anyway.
    QStringList pytania;
    km::test::ModalResponder tak("TMessageForm", [&](vcl::modal::Window &w) {
        pytania << w.Text;
        w.Close(IDYES);
    });
    auto *zapisz = Komponent<TButton>(okno, "zapisz");
    km::test::WaitUntil([&] { return zapisz->Enabled(); });
    zapisz->Click();
    Application->ProcessMessages();

    TADOQuery q;
    q.SetConnection(Baza());
    q.SQL()->SetText("select id_sm, id_p, id_f, kwota, tools_kod from RozStawkaMinimalna "
                     "where id_sm = 5 or id_sm > 13 order by id_sm");
    q.Open();
    EXPECT_EQ(Wiersze(&q, { "id_p", "id_f", "kwota", "tools_kod" }),
        (QStringList { "10|1|12,1|3", "10|1|12,9|3" }));
    EXPECT_EQ(pytania.size(), 1);
    Zamknij(qobject_cast<TForm *>(okno->Parent()));
}

TEST_F(ListaStawek, TheCheckBoxReopensOnlyAnOpenList)
{
    Otworz();
    lista->Close();
    tylkoAktualne->SetChecked(false);
    EXPECT_FALSE(lista->Active());
    tylkoAktualne->SetChecked(true);
    EXPECT_FALSE(lista->Active());
}

class ListaStawekPoAngielsku : public ListaStawek
{
protected:
    QString Login() const override { return QStringLiteral("jkowalski"); }
};

TEST_F(ListaStawekPoAngielsku, CountriesAndKindsAreInTheUsersLanguage)
{
    Otworz();
    EXPECT_EQ(Wiersze(lista, { "id", "panstwo", "opis", "id_jezyka" })
                  .filter(QRegularExpression("^(2|10)\\|")),
        (QStringList { "2|France|Minimum rate|2", "10|Italy|Level 3|2" }));
}

} // namespace
