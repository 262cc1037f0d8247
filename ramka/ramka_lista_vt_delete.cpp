// Deleting the selected rows of a list: the relation check and the delete procedure for each
// record, files linked to the rows, and a worker behind the progress window for two or more rows.
#include "ramka/ramka_lista_vt.h"

#include "ramka/ramka_services.h"

#include "funkcje/record_deletion.h"
#include "platform/rtl/hostpath.h"
#include "platform/rtl/hooks.h"
#include "platform/vcl/thread.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kZrodlo = QStringLiteral("ramka\\ramka_lista_vt");

QString Tekst(const char *klucz)
{
    return PobierzTekstZasobu(QString::fromLatin1(klucz));
}

QString Literal(const QString &tekst)
{
    return QLatin1Char('\'') + QString(tekst).replace(QLatin1String("'"), QLatin1String("''"))
            + QLatin1Char('\'');
}

void Ustaw(TADOStoredProc *procedura, const char *nazwa, const Variant &wartosc)
{
    procedura->Parameters()->ParamByName(QString::fromLatin1(nazwa))->SetValue(wartosc);
}

Variant Wartosc(TADOStoredProc *procedura, const char *nazwa)
{
    return procedura->Parameters()->ParamByName(QString::fromLatin1(nazwa))->Value();
}

// Runs the delete procedure; true when the record is gone. The procedure's own answer counts:
// 0 or 101 (the record is no longer there); any other code is told to the user.
bool Usun(TADOStoredProc *procedura)
{
    if (WykonajProcedure(procedura, false) != 1)
        return false; // the failure was shown where it happened
    const Variant kod = Wartosc(procedura, "@RETURN_VALUE");
    const int wynik = kod.IsNull() || kod.IsEmpty() ? 0 : kod.toInt();
    if (wynik == 0 || wynik == 101)
        return true;
    PokazKomunikat(Tekst("Resstrings_IDS_Usuniecie_nieudane") + QLatin1Char('\n')
                           + Tekst("Resstrings_IDS_NrBledu") + QLatin1Char(' ') + QString::number(wynik),
                   MB_OK | MB_ICONWARNING, HWND(Application->Handle()));
    return false;
}

// A linked file's path from the database, when it lies inside the documents folder.
QString PlikWFolderze(const QString &folder, const QString &sciezka)
{
    if (folder.trimmed().isEmpty())
        return QString();
    const QString korzen = QFileInfo(rtl::NativePath(folder)).canonicalFilePath();
    const QString plik =
            QFileInfo(rtl::NativePath(folder + QLatin1Char('\\') + sciezka)).canonicalFilePath();
    if (korzen.isEmpty() || plik.isEmpty() || !plik.startsWith(korzen + QLatin1Char('/')))
        return QString();
    return plik;
}

} // namespace

void Tramka_lista_vtree::budujUsuwanie()
{
    const auto parametry = [](TADOStoredProc *p, std::initializer_list<std::tuple<const char *, TFieldType, TParameterDirection, int>> lista) {
        p->Parameters()->Clear();
        for (const auto &[nazwa, typ, kierunek, rozmiar] : lista)
            p->Parameters()->CreateParameter(QString::fromLatin1(nazwa), typ, kierunek, rozmiar,
                                             Null());
    };
    parametry(usuwanie, {{"@RETURN_VALUE", ftInteger, pdReturnValue, 0},
                         {"@id", ftInteger, pdInput, 0},
                         {"@tabela", ftString, pdInput, 50},
                         {"@id_jezyka", ftInteger, pdInput, 0},
                         {"@czy_wymuszenie", ftInteger, pdInput, 0},
                         {"@odp", ftString, pdInputOutput, 4000}});
    for (TADOStoredProc *p : {usun_rekord, UsunPowiazPliki})
        parametry(p, {{"@RETURN_VALUE", ftInteger, pdReturnValue, 0},
                      {"@tabela", ftString, pdInput, 50},
                      {"@nazwa_id", ftString, pdInput, 20},
                      {"@id_u", ftInteger, pdInput, 0},
                      {"@czy_wymuszenie", ftInteger, pdInput, 0},
                      {"@id", ftInteger, pdInput, 0}});
    Ustaw(UsunPowiazPliki, "@tabela", QStringLiteral("dokument_plik"));
    Ustaw(UsunPowiazPliki, "@nazwa_id", QStringLiteral("id_dp"));
    qListaPowiazPliki->SetCursorType(ctStatic);
    qListaPowiazPliki->SQL()->SetText(
            QStringLiteral("select * from dokument_plik where tabela = :tabela and id_ = :id_"));
}

void Tramka_lista_vtree::usunClick(TObject *)
{
    UsunZaznaczone(true);
}

void Tramka_lista_vtree::pcofnijClick(TObject *)
{
    CofnijZmiany();
}

bool Tramka_lista_vtree::Usuwanie_rekordu(SCheck wiersz)
{
    const int id = wiersz.id;
    try {
        if (id == 0)
            return true;
        const bool prawo = CzytajUstawienie(QStringLiteral("upr_usun_rekord_powiaz"),
                                            QStringLiteral("ALL"), PobierzIdu(), Variant(true))
                                   .toBool();
        if (SprawdzajPowiazania) {
            Ustaw(usuwanie, "@id", id);
            Ustaw(usuwanie, "@id_jezyka", PobierzIdJezyka());
            Ustaw(usuwanie, "@czy_wymuszenie", 0);
            WykonajProcedure(usuwanie, false);
            const Variant odp = Wartosc(usuwanie, "@odp");
            if (!SprawdzUsuwanieRekordu(odp.IsNull() ? QString() : odp.toString(), usuwanie,
                                        HWND(Handle()), QString()))
                return false;
        }
        if (!CzyMoznaUsunac(id))
            return false;

        // A cost that belongs to a leasing: the leasing goes instead.
        if (VarToStr(Wartosc(usun_rekord, "@tabela")) == QLatin1String("koszt")) {
            const int leasing = PobierzLiczbeSQL(
                    QStringLiteral("select id_leasing from flota_leasing where id_koszt = ")
                            + QString::number(id),
                    QStringLiteral("id_leasing"), usun_rekord->Connection());
            if (leasing > 0) {
                Ustaw(usun_rekord, "@tabela", QStringLiteral("flota_leasing"));
                Ustaw(usun_rekord, "@id_u", PobierzIdu());
                Ustaw(usun_rekord, "@czy_wymuszenie", 0);
                Ustaw(usun_rekord, "@nazwa_id", QStringLiteral("id_leasing"));
                Ustaw(usun_rekord, "@id", leasing);
                struct Przywroc
                {
                    TADOStoredProc *p;
                    ~Przywroc()
                    {
                        Ustaw(p, "@tabela", QStringLiteral("koszt"));
                        Ustaw(p, "@nazwa_id", QStringLiteral("id_koszt"));
                    }
                } przywroc{usun_rekord};
                return Usun(usun_rekord);
            }
        }

        Ustaw(usun_rekord, "@id_u", FunkcjaGetIdu ? FunkcjaGetIdu() : 0);
        Ustaw(usun_rekord, "@czy_wymuszenie", prawo ? 1 : 0);
        Ustaw(usun_rekord, "@id", id);
        if (!Usun(usun_rekord))
            return false;
        PoUsunieciuRekordu(id);
        return true;
    } catch (...) {
        PokazKomunikat(Tekst("Resstrings_IDS_Usuniecie_nieudane"), MB_OK,
                       HWND(Application->Handle()));
        ZapiszDebugLog(kZrodlo, QStringLiteral("Tramka_lista_vtree::Usuwanie_rekordu"), __LINE__,
                       QStringLiteral("CATCH"));
        return false;
    }
}

void Tramka_lista_vtree::UsunZaznaczone(bool pytaj)
{
    if (!UchwytHubstate)
        return;
    std::vector<SCheck> wiersze;
    PobierzZaznaczone(&wiersze);

    if (!NazwaTabeliPlikow.isEmpty()) {
        std::deque<int> idDp;
        std::deque<QString> sciezki;
        QString pytanie;
        if (ZbierzPowiazanePliki(&idDp, &sciezki, wiersze, &pytanie))
            UsunPowiazanePliki(idDp, sciezki, wiersze, pytanie);
    }

    const size_t n = wiersze.size();
    if (pytaj && n >= 1
        && Komunikat(HWND(Handle()), PytanieUsunZaznaczone(), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;

    Usunieto = 0;
    PVirtualNode pierwszy = ListaGrid->GetFirstSelected();
    const int indeks = pierwszy ? int(pierwszy->Index) : -1;
    {
        // However a step ends, the list is not left busy or hidden.
        struct Koniec
        {
            Tramka_lista_vtree *r;
            ~Koniec()
            {
                r->ListaGrid->SetVisible(true);
                r->WierszeDoUsuniecia.clear();
                r->Zajety = false;
            }
        } koniec{this};
        Zajety = true;
        if (n >= 2) {
            ListaGrid->SetVisible(false);
            WierszeDoUsuniecia = wiersze;
            progress_thread<Tramka_lista_vtree> watek(this, ProceduraUsuwania);
            watek.Uruchom(Tekst("Resstrings_IDS_Usuwanie"), QString(), true);
        } else {
            for (const SCheck &w : wiersze)
                if (Usuwanie_rekordu(w))
                    Usunieto = 1;
        }
        PoUsunieciuZaznaczonych();
    }

    if (!Usunieto)
        return;
    if (PVirtualNode w = indeks >= 0 ? ListaGrid->NodeAt(unsigned(indeks)) : nullptr) {
        PVirtualNode sasiad = ListaGrid->GetPreviousSibling(w);
        if (!sasiad)
            sasiad = ListaGrid->GetNextSibling(w);
        if (sasiad) {
            ListaGrid->ClearSelection();
            ListaGrid->SetSelected(sasiad, true);
            ListaGrid->SetFocusedNode(sasiad);
        }
    }
    OdswiezZachowujacPozycje();
    if (ListaGrid->CanFocus())
        ListaGrid->SetFocus();
    if (KodOdswiezeniaFirm != 0)
        OdswiezListeFirm(KodOdswiezeniaFirm);
    if (!SlownikOdswiezeniaFirm.isEmpty())
        OdswiezSpisFirm(SlownikOdswiezeniaFirm);
}

// On the worker thread. Each record's deletion, with its questions and messages, runs on the
// UI thread between the worker's steps, on the worker's own connection; the worker paces the
// rows, reports each one to the progress window and stops on Cancel.
void Tramka_lista_vtree::doSmth(Tramka_lista_vtree *ramka, Postep postep)
{
    std::vector<SCheck> wiersze;
    QString polaczenieTekst;
    TThread::Synchronize(nullptr, [&] {
        wiersze = ramka->WierszeDoUsuniecia;
        if (TADOConnection *baza = PobierzBaze())
            polaczenieTekst = baza->ConnectionString();
    });

    auto wlasne = std::make_unique<TADOConnection>(nullptr);
    wlasne->SetLoginPrompt(false);
    wlasne->SetConnectionString(polaczenieTekst);
    bool polaczone = false;
    for (int proba = 0; proba < 3 && !polaczone; ++proba) {
        try {
            wlasne->Open();
            polaczone = true;
        } catch (const vcl::Exception &) {
            if (proba < 2)
                rtl::hooks::sleep(1000);
        }
    }
    if (!polaczone) {
        // Nothing is deleted on any other connection.
        TThread::Synchronize(nullptr, [] {
            PokazKomunikat(Tekst("Resstrings_IDS_Usuniecie_nieudane"), MB_OK | MB_ICONWARNING,
                           HWND(Application->Handle()));
        });
        return;
    }

    TADOConnection *poprzednieUsuwanie = nullptr, *poprzednieUsun = nullptr;
    TThread::Synchronize(nullptr, [&] {
        poprzednieUsuwanie = ramka->usuwanie->Connection();
        poprzednieUsun = ramka->usun_rekord->Connection();
        ramka->usuwanie->SetConnection(wlasne.get());
        ramka->usun_rekord->SetConnection(wlasne.get());
    });
    postep.UstawPozycje(0);
    postep.UstawMaksimum(int(wiersze.size()));
    for (size_t i = 0; i < wiersze.size(); ++i) {
        postep.UstawPozycje(int(i));
        TThread::Synchronize(nullptr, [&] {
            if (ramka->Usuwanie_rekordu(wiersze[i]))
                ramka->Usunieto = 1;
        });
        if (postep.Anulowano())
            break;
    }
    TThread::Synchronize(nullptr, [&] {
        ramka->usuwanie->SetConnection(poprzednieUsuwanie);
        ramka->usun_rekord->SetConnection(poprzednieUsun);
    });
}

bool Tramka_lista_vtree::ZbierzPowiazanePliki(std::deque<int> *idDp, std::deque<QString> *sciezki,
                                              std::vector<SCheck> wiersze, QString *pytanie)
{
    *pytanie = Tekst("Resstrings_IDS_czyusunpliki") + QLatin1Char('\n');
    qListaPowiazPliki->DisableControls();
    struct Wlacz
    {
        TDataSet *d;
        ~Wlacz() { d->EnableControls(); }
    } wlacz{qListaPowiazPliki};
    const int tabela = PobierzLiczbeSQL(
            QStringLiteral("select tabela from definicja_tabela where tabela_slownie = ")
                    + Literal(NazwaTabeliPlikow),
            QStringLiteral("tabela"), PobierzBaze());
    if (!qListaPowiazPliki->Connection())
        qListaPowiazPliki->SetConnection(PobierzBaze());
    bool sa = false;
    for (const SCheck &w : wiersze) {
        qListaPowiazPliki->Close();
        qListaPowiazPliki->Parameters()->ParamByName(QStringLiteral("tabela"))->SetValue(tabela);
        qListaPowiazPliki->Parameters()->ParamByName(QStringLiteral("id_"))->SetValue(w.id);
        OtworzDataSet(qListaPowiazPliki, false);
        if (!qListaPowiazPliki->Active() || qListaPowiazPliki->IsEmpty())
            continue;
        sa = true;
        for (qListaPowiazPliki->First(); !qListaPowiazPliki->Eof(); qListaPowiazPliki->Next()) {
            const QString sciezka = qListaPowiazPliki->FieldByName(QStringLiteral("sciezka"))->AsString();
            sciezki->push_back(sciezka);
            idDp->push_back(qListaPowiazPliki->FieldByName(QStringLiteral("id_dp"))->AsInteger());
            *pytanie += QStringLiteral("- ") + sciezka + QLatin1Char('\n');
        }
    }
    qListaPowiazPliki->Close();
    return sa;
}

void Tramka_lista_vtree::UsunPowiazanePliki(std::deque<int> idDp, std::deque<QString> sciezki,
                                            std::vector<SCheck>, QString pytanie)
{
    if (sciezki.size() > 10)
        pytanie = Tekst("Resstrings_IDS_usunxpliki").replace(QLatin1String("%1"),
                                                             QString::number(sciezki.size()))
                + QLatin1Char('\n');
    pytanie += Tekst("Resstrings_IDS_CzyKontynuujesz");
    if (Komunikat(HWND(Handle()), pytanie, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    const QString folder =
            VarToStr(PobierzZmienna(QStringLiteral("sciezka_dokumenty"), QStringLiteral("ALL")));
    // Only files inside the documents folder are deleted, whatever path a row holds.
    for (const QString &sciezka : sciezki) {
        const QString plik = PlikWFolderze(folder, sciezka);
        if (!plik.isEmpty())
            DeleteFile(plik);
    }
    Ustaw(UsunPowiazPliki, "@id_u", PobierzIdu());
    if (!UsunPowiazPliki->Connection())
        UsunPowiazPliki->SetConnection(PobierzBaze());
    for (int id : idDp) {
        Ustaw(UsunPowiazPliki, "@id", id);
        WykonajProcedure(UsunPowiazPliki, false);
    }
}
