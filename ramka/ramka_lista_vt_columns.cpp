// The list frame's column dialogs: the print column chooser shown before every print, with its
// choice stored per list window and user, and the grid's column visibility.
#include "ramka/ramka_lista_vt.h"

#include "ramka/ramka_dostosuj_unit.h"
#include "ramka/ramka_services.h"

#include "funkcje/drawing.h"
#include "platform/vcl/buttons.h"
#include "platform/vcl/menus.h"
#include "platform/vdx/vdxspinedit.h"
#include "platform/vdx/virtualtrees.h"

namespace {

constexpr uint16_t VK_RETURN = 13;

QString Tekst(const QString &klucz)
{
    return PobierzTekstZasobu(klucz);
}

// A text as an SQL literal.
QString Literal(const QString &tekst)
{
    return QLatin1Char('\'') + QString(tekst).replace(QLatin1String("'"), QLatin1String("''"))
            + QLatin1Char('\'');
}

TCustomImageList *ListaGlowna(const char *nazwa)
{
    TForm *glowne = Application ? Application->MainForm() : nullptr;
    return glowne ? qobject_cast<TCustomImageList *>(glowne->FindComponent(QString::fromLatin1(nazwa)))
                  : nullptr;
}

// The chooser window of one print and its controls.
struct Wybor
{
    TForm *okno = nullptr;
    TPanel *panel = nullptr;
    TSpeedButton *drukuj = nullptr;
    TCheckBox *wlasne = nullptr;
    TVDXVirtualStringTree *lista = nullptr;
    TVDXSpinEdit *edycja = nullptr;
    TSpeedButton *gora = nullptr;
    TSpeedButton *dol = nullptr;
    TPopupMenu *menu = nullptr;
    TMenuItem *wszystkie = nullptr;
    TMenuItem *zadne = nullptr;
    Tramka_lista_vtree::sData *edytowany = nullptr;
};

Tramka_lista_vtree::sData *Wiersz(TVDXVirtualStringTree *lista, PVirtualNode wezel)
{
    auto **dane = lista->GetNodeData<Tramka_lista_vtree::sData *>(wezel);
    return dane ? *dane : nullptr;
}

} // namespace

int Tramka_lista_vtree::ZmierzSzerokoscWydruku(const sData &wiersz)
{
    TCanvas pomiar;
    int szerokosc = 0;
    const int kolumna = ZnajdzKolumne(wiersz.pole, true);
    if (kolumna >= 0) {
        pomiar.Font()->SetName(QStringLiteral("Arial"));
        pomiar.Font()->SetSize(11);
        szerokosc = pomiar.TextWidth(ListaGrid->Columns()->Items(kolumna)->Title()->Caption());
    }
    pomiar.Font()->SetName(QStringLiteral("Arial"));
    pomiar.Font()->SetSize(9);
    // Every loaded row counts, whatever the filters show.
    TField *pole = Lista->FindField(wiersz.pole);
    const ado::RowStore &wiersze = Lista->Rows();
    const int c = Lista->Active() ? wiersze.columnIndex(wiersz.pole) : -1;
    if (pole && c >= 0) {
        auto *data = qobject_cast<TDateTimeField *>(pole);
        for (int r = 0; r < wiersze.rowCount(); ++r) {
            if (wiersze.type(c, r) == ado::CellType::Null)
                continue;
            const Variant v = ado::cellValue(wiersze, c, r, pole->DataType());
            if (data) {
                // Dates all have one length: the first one is measured.
                const QString format = data->DisplayFormat();
                szerokosc = std::max(szerokosc,
                                     pomiar.TextWidth(format.isEmpty() ? DateTimeToStr(v.toDateTime())
                                                                       : FormatDateTime(format, v.toDateTime())));
                break;
            }
            szerokosc = std::max(szerokosc, pomiar.TextWidth(v.toString()));
        }
    }
    return std::min(szerokosc + 10, 800);
}

int Tramka_lista_vtree::WybierzKolumnyWydruku()
{
    TADOConnection *polaczenie = TrybObiektowy ? PobierzBaze() : Lista->Connection();
    const QString uzytkownik = QString::number(PobierzIdu());
    const QString forma = Owner() ? Owner()->Name() : QString();
    const QString warunek = QStringLiteral(" AND typ = 'columns' AND formularz = ") + Literal(forma)
            + QStringLiteral(" AND id_u = ") + Literal(uzytkownik);

    Wybor w;
    w.okno = new TForm(Application);
    struct Zwolnij
    {
        TForm *okno;
        ~Zwolnij() { vcl::Free(okno); }
    } zwolnij{w.okno};
    TForm *okno = w.okno;
    okno->SetName(QStringLiteral("print_preview"));
    okno->SetBorderStyle(bsSingle);
    okno->SetPosition(poMainFormCenter);
    okno->Font()->SetName(QStringLiteral("Segoe UI"));
    okno->Font()->SetHeight(-11);
    okno->Font()->SetColor(3815994);
    okno->SetCaption(Tekst(QStringLiteral("Resstrings_IDS_Quintor__podglad_unit__podglad_form")));
    okno->SetClientWidth(441);
    okno->SetTag(0);

    w.panel = new TPanel(okno);
    w.panel->SetName(QStringLiteral("BlueButton_print_preview_button"));
    w.panel->SetParent(okno);
    w.panel->SetBounds(140, 10, 150, 19);
    w.panel->SetBevelOuter(bvNone);
    w.panel->SetBevelInner(bvNone);
    w.panel->SetCaption(QString());
    w.panel->Font()->SetColor(clWhite);
    w.panel->SetColor(PobierzRodzajAplikacji() == 3 ? 2821322 : 13798230);
    w.drukuj = new TSpeedButton(okno);
    w.drukuj->SetName(QStringLiteral("print_preview_button"));
    w.drukuj->SetParent(w.panel);
    w.drukuj->SetBounds(0, -2, 152, 23);
    w.drukuj->SetFlat(true);
    w.drukuj->SetNumGlyphs(2);
    w.drukuj->SetCaption(okno->Caption());

    w.wlasne = new TCheckBox(okno);
    w.wlasne->SetName(QStringLiteral("ignore_column_check"));
    w.wlasne->SetParent(okno);
    w.wlasne->SetBounds(125, w.panel->Top() + w.panel->Height() + 10, 200, 19);
    w.wlasne->SetCaption(Tekst(QStringLiteral("Resstrings_IDS_Dostosuj_kolumny_na_wydruku")));

    w.lista = new TVDXVirtualStringTree(okno);
    w.lista->SetName(QStringLiteral("list"));
    w.lista->SetParent(okno);
    w.lista->SetBounds(10, w.wlasne->Top() + w.wlasne->Height() + 10, 400, 400);
    w.lista->SetNodeDataSize(sizeof(sData *));
    w.lista->Header()->SetOptions(TVTHeaderOptions{hoVisible});
    const std::pair<int, QString> kolumnyListy[] = {
            {25, QString()},
            {240, Tekst(QStringLiteral("Resstrings_IDS_Nazwa_kolumny"))},
            {105, Tekst(QStringLiteral("Resstrings_IDS_Szerokosc_kolumny"))}};
    for (const auto &[szer, tytul] : kolumnyListy) {
        TVirtualTreeColumn *k = w.lista->Header()->Columns()->Add();
        k->SetWidth(szer);
        k->SetText(tytul);
        k->SetOptions(TVTColumnOptions{coAllowClick, coEnabled, coVisible});
    }

    w.edycja = new TVDXSpinEdit(okno);
    w.edycja->SetName(QStringLiteral("edit"));
    w.edycja->SetParent(okno);
    w.edycja->SetBounds(277, w.lista->Top(), 105, 19);
    w.edycja->SetVisible(false);
    w.edycja->SetMinValue(1);
    w.edycja->SetMaxValue(800);
    w.edycja->SetValue(2);

    const int lewa = w.lista->Left() + w.lista->Width() + 5;
    w.gora = new TSpeedButton(okno);
    w.gora->SetName(QStringLiteral("up"));
    w.gora->SetParent(okno);
    w.gora->SetBounds(lewa, w.lista->Top(), 21, 100);
    w.dol = new TSpeedButton(okno);
    w.dol->SetName(QStringLiteral("down"));
    w.dol->SetParent(okno);
    w.dol->SetBounds(lewa, w.gora->Top() + w.gora->Height() + 5, 21, 100);
    for (TSpeedButton *b : {w.gora, w.dol})
        b->SetNumGlyphs(2);

    w.menu = new TPopupMenu(okno);
    w.menu->SetName(QStringLiteral("pop_up_menu"));
    w.wszystkie = new TMenuItem(okno);
    w.wszystkie->SetName(QStringLiteral("select_all"));
    w.wszystkie->SetCaption(Tekst(QStringLiteral("Resstrings_IDS_Quintor__discedit_unit__Zaznaczwszystkie1")));
    w.zadne = new TMenuItem(okno);
    w.zadne->SetName(QStringLiteral("unselect_all"));
    w.zadne->SetCaption(Tekst(QStringLiteral("Resstrings_IDS_Quintor__disceditgraf_unit__Odznaczwszystkie1")));
    w.menu->Items()->Add(w.wszystkie);
    w.menu->Items()->Add(w.zadne);
    w.lista->SetPopupMenu(w.menu);

    // Glyphs only when the main window has both lists.
    TCustomImageList *niebieskie = ListaGlowna("ilBlueSpeedButtons");
    TCustomImageList *male = ListaGlowna("SmallButtonsImageList");
    if (niebieskie && male) {
        TBitmap obraz;
        RysujObrazZListy(niebieskie, 0, &obraz);
        w.drukuj->SetGlyph(&obraz);
        RysujObrazZListy(male, 10, &obraz);
        w.gora->SetGlyph(&obraz);
        RysujObrazZListy(male, 9, &obraz);
        w.dol->SetGlyph(&obraz);
    }
    UstawKoloryNajechania(w.drukuj);
    UstawAktywnoscPrzycisku(w.drukuj, true);
    if (PobierzIdJezyka() == 13) {
        TCanvas pomiar;
        pomiar.SetFont(w.drukuj->Font());
        const int tekst = pomiar.TextWidth(w.drukuj->Caption());
        w.panel->SetWidth(tekst + 35);
        w.drukuj->SetWidth(tekst + 37);
    }
    WierszeWydruku.clear();

    // ---- events
    auto ustawDrukuj = [&w]() {
        UstawAktywnoscPrzycisku(w.drukuj, w.drukuj->Enabled());
    };
    auto cosZaznaczone = [this]() {
        for (const sData &d : WierszeWydruku)
            if (d.stan == 2)
                return true;
        return false;
    };
    auto cosOdznaczone = [this]() {
        for (const sData &d : WierszeWydruku)
            if (d.stan == 0)
                return true;
        return false;
    };
    w.wlasne->OnClick = [&w](TObject *) {
        w.lista->SetVisible(w.wlasne->Checked());
        w.okno->SetClientHeight((w.wlasne->Checked() ? w.lista->Top() + w.lista->Height()
                                                     : w.wlasne->Top() + w.wlasne->Height())
                                + 10);
    };
    w.lista->OnInitNode = [this, &w](TBaseVirtualTree *, PVirtualNode, PVirtualNode wezel) {
        *w.lista->GetNodeData<sData *>(wezel) = &WierszeWydruku[wezel->Index];
        w.lista->SetCheckType(wezel, ctCheckBox);
        wezel->CheckState = TCheckState(WierszeWydruku[wezel->Index].stan);
    };
    w.lista->OnGetText = [&w](TBaseVirtualTree *, PVirtualNode wezel, TColumnIndex kolumna,
                              TVSTTextType, QString &tekst) {
        const sData *d = Wiersz(w.lista, wezel);
        tekst.clear();
        if (!d)
            return;
        if (kolumna == 1)
            tekst = d->napis;
        else if (kolumna == 2 && d->szerokosc > 0)
            tekst = QString::number(d->szerokosc);
    };
    w.lista->OnChecked = [this, &w, cosZaznaczone, cosOdznaczone, ustawDrukuj](TBaseVirtualTree *,
                                                                              PVirtualNode wezel) {
        sData *d = Wiersz(w.lista, wezel);
        if (!d)
            return;
        if (w.lista->CheckState(wezel) == csCheckedNormal) {
            d->stan = 2;
            if (d->szerokosc <= 0)
                d->szerokosc = ZmierzSzerokoscWydruku(*d);
            w.drukuj->SetEnabled(true);
            w.wszystkie->SetEnabled(cosOdznaczone());
            w.zadne->SetEnabled(true);
        } else {
            d->stan = 0;
            d->szerokosc = 0;
            w.drukuj->SetEnabled(cosZaznaczone());
            w.wszystkie->SetEnabled(true);
            w.zadne->SetEnabled(cosZaznaczone());
        }
        ustawDrukuj();
        w.lista->Invalidate();
    };
    w.lista->OnFocusChanged = [&w](TBaseVirtualTree *, PVirtualNode wezel, TColumnIndex) {
        for (PVirtualNode n = w.lista->GetFirst(); n; n = w.lista->GetNext(n))
            if (n != wezel)
                w.lista->SetSelected(n, false);
        // A single row counts as the first one.
        const bool pierwszy = wezel && !w.lista->GetPrevious(wezel);
        const bool ostatni = wezel && !w.lista->GetNext(wezel);
        w.gora->SetEnabled(!pierwszy);
        w.dol->SetEnabled(pierwszy || !ostatni);
        w.lista->Invalidate();
    };
    w.lista->OnNodeClick = [&w](TBaseVirtualTree *, const THitInfo &trafienie) {
        sData *d = Wiersz(w.lista, trafienie.HitNode);
        if (!d || trafienie.HitColumn != 2 || d->stan == 0)
            return;
        const TRect komorka = w.lista->GetDisplayRect(trafienie.HitNode, 2, false);
        w.edycja->SetTop(w.lista->Top() + w.lista->Header()->Height() + komorka.Top);
        w.edycja->SetValue(d->szerokosc);
        w.edycja->SetVisible(true);
        w.edytowany = d;
        w.gora->SetEnabled(false);
        w.dol->SetEnabled(false);
        if (w.edycja->CanFocus())
            w.edycja->SetFocus();
    };
    auto przyjmij = [&w]() {
        try {
            const int wpisana = w.edycja->Value();
            w.edycja->SetValue(wpisana);
            // A value outside 1..800 is corrected in the edit and not taken; the next Enter
            // takes the corrected one.
            if (w.edycja->Value() != wpisana || !w.edytowany)
                return;
            w.edytowany->szerokosc = wpisana;
            w.edycja->SetVisible(false);
            w.edytowany = nullptr;
            if (w.lista->CanFocus())
                w.lista->SetFocus();
            PVirtualNode wezel = w.lista->GetFirstSelected();
            w.gora->SetEnabled(wezel && w.lista->GetPrevious(wezel));
            w.dol->SetEnabled(wezel && w.lista->GetNext(wezel));
            w.lista->Invalidate();
        } catch (...) {
        }
    };
    w.edycja->OnKeyDown = [przyjmij](TObject *, uint16_t &klawisz, TShiftState) {
        if (klawisz == VK_RETURN)
            przyjmij();
    };
    w.edycja->OnExit = [przyjmij](TObject *) { przyjmij(); };
    auto zamien = [this, &w](bool wGore) {
        PVirtualNode wezel = w.lista->FocusedNode();
        PVirtualNode drugi = wezel ? (wGore ? w.lista->GetPrevious(wezel) : w.lista->GetNext(wezel))
                                   : nullptr;
        if (!drugi)
            return;
        std::swap(WierszeWydruku[wezel->Index], WierszeWydruku[drugi->Index]);
        const TCheckState s = wezel->CheckState;
        wezel->CheckState = drugi->CheckState;
        drugi->CheckState = s;
        w.lista->SetFocusedNode(drugi);
        w.lista->ClearSelection();
        w.lista->SetSelected(drugi, true);
        w.lista->Invalidate();
    };
    w.gora->OnClick = [zamien](TObject *) { zamien(true); };
    w.dol->OnClick = [zamien](TObject *) { zamien(false); };
    auto wszystkie = [&w](bool zaznacz) {
        for (PVirtualNode n = w.lista->GetFirst(); n; n = w.lista->GetNext(n))
            w.lista->SetCheckState(n, zaznacz ? csCheckedNormal : csUncheckedNormal);
        w.wszystkie->SetEnabled(!zaznacz);
        w.zadne->SetEnabled(zaznacz);
    };
    w.wszystkie->OnClick = [wszystkie](TObject *) { wszystkie(true); };
    w.zadne->OnClick = [wszystkie](TObject *) { wszystkie(false); };
    w.drukuj->OnClick = [&w](TObject *) {
        w.okno->SetTag(1);
        w.okno->Close();
    };
    w.wlasne->OnClick(w.wlasne);

    // ---- the stored choice
    std::deque<sData> zapisane;
    {
        TADOQuery q(nullptr);
        q.SetConnection(polaczenie);
        q.SetParamCheck(false);
        q.SQL()->SetText(QStringLiteral("SELECT nazwa, napis FROM [dbo].ust_form WHERE nazwa <> 'check'")
                         + warunek + QStringLiteral(" ORDER BY kolejnosc"));
        OtworzDataSet(&q, false);
        if (q.Active())
            for (q.First(); !q.Eof(); q.Next())
                zapisane.emplace_back(2, QString(), q.FieldByName(QStringLiteral("napis"))->AsString().toInt(),
                                      q.FieldByName(QStringLiteral("nazwa"))->AsString());
    }
    w.wlasne->SetChecked(!zapisane.empty());

    TDBGridColumns *kolumny = ListaGrid->Columns();
    if (w.wlasne->Checked()) {
        std::deque<sData> zGrida;
        for (int i = 0; i < kolumny->Count(); ++i)
            zGrida.emplace_back(0, kolumny->Items(i)->Title()->Caption(), 0, kolumny->Items(i)->FieldName());
        for (sData &z : zapisane) {
            for (auto it = zGrida.begin(); it != zGrida.end(); ++it)
                if (it->pole == z.pole) {
                    z.napis = it->napis;
                    zGrida.erase(it);
                    break;
                }
            WierszeWydruku.push_back(z);
        }
        for (const sData &g : zGrida)
            WierszeWydruku.push_back(g);
    } else {
        for (int i = 0; i < kolumny->Count(); ++i) {
            TColumn *k = kolumny->Items(i);
            WierszeWydruku.emplace_back(k->Visible() ? 2 : 0, k->Title()->Caption(),
                                        k->Width() < 1 ? 0 : k->Width(), k->FieldName());
        }
    }
    w.lista->SetRootNodeCount(unsigned(WierszeWydruku.size()));
    // Every row's node knows its row and check mark from the start.
    for (PVirtualNode n = w.lista->GetFirst(); n; n = w.lista->GetNext(n))
        w.lista->InitNode(n);
    if (PVirtualNode pierwszy = w.lista->GetFirst()) {
        w.lista->SetFocusedNode(pierwszy);
        w.lista->ScrollIntoView(pierwszy, false);
    }
    w.gora->SetEnabled(false);

    UstawKolorTlaFormatki(okno);
    okno->ShowModal();

    const int wynik = okno->Tag() == 1 ? (w.wlasne->Checked() ? 1 : 2) : 3;
    if (wynik == 1) {
        // The marker row, then the chosen columns in their order. Names are quoted as literals,
        // and a choice without a printed row stores no column row.
        QString sql = QStringLiteral("INSERT INTO [dbo].ust_form(nazwa,typ,formularz,id_u) SELECT "
                                     "'check','columns',")
                + Literal(forma) + QLatin1Char(',') + Literal(uzytkownik)
                + QStringLiteral(" WHERE NOT EXISTS (SELECT nazwa FROM [dbo].ust_form WHERE nazwa = "
                                 "'check'")
                + warunek + QStringLiteral(");")
                + QStringLiteral(" DELETE FROM [dbo].ust_form WHERE nazwa <> 'check'") + warunek
                + QLatin1Char(';');
        QStringList wiersze;
        for (size_t m = 0; m < WierszeWydruku.size(); ++m) {
            const sData &d = WierszeWydruku[m];
            if (d.stan == 2)
                wiersze << QStringLiteral(" SELECT ") + Literal(d.pole) + QLatin1Char(',')
                                + Literal(QString::number(d.szerokosc)) + QStringLiteral(",'columns',")
                                + Literal(forma) + QLatin1Char(',') + Literal(QString::number(m))
                                + QLatin1Char(',') + Literal(uzytkownik);
        }
        if (!wiersze.isEmpty())
            sql += QStringLiteral(" INSERT INTO [dbo].ust_form(nazwa,napis,typ,formularz,kolejnosc,id_u)")
                    + wiersze.join(QStringLiteral(" UNION ALL"));
        WykonajSQL(sql, polaczenie);
    } else if (wynik == 2) {
        WykonajSQL(QStringLiteral("DELETE FROM [dbo].ust_form WHERE ") + warunek.mid(5), polaczenie);
    }
    return wynik;
}

void Tramka_lista_vtree::widoczneClick(TObject *)
{
    ZamknijOknaFiltrow();
    WpisanyTekst.clear();
    TDBGridColumns *kolumny = ListaGrid->Columns();
    std::vector<int> ukryte;
    for (int i = 0; i < kolumny->Count(); ++i)
        if (!kolumny->Items(i)->Visible())
            ukryte.push_back(i);

    {
        auto *okno = new Tramka_dostosuj_form(this, this, NazwaDll);
        struct Zwolnij
        {
            TForm *okno;
            ~Zwolnij() { vcl::Free(okno); }
        } zwolnij{okno};
        okno->ShowModal();
    }

    KolumnyWyszukiwania.Clear();
    UzupelnijKolumnyWyszukiwania(false);
    if (pPanelFiltry->Visible()) {
        UtworzMenuWyszukiwania();
        KolumnyWyszukiwania.Clear();
        UzupelnijKolumnyWyszukiwania(true);
        if (!szukany_tekst->Text().isEmpty())
            WarunekWyszukiwania();
    }
    for (int i : ukryte)
        if (i < kolumny->Count() && kolumny->Items(i)->Visible())
            DopasujSzerokosci(kolumny->Items(i)->FieldName());
    ListaGrid->RefreshColumns();
}
