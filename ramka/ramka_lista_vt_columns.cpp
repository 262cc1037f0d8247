// The list frame's column dialogs: the print column chooser shown before every print, with its
// choice stored per list window and user, and the grid's column visibility.
#include "ramka/ramka_lista_vt.h"

#include "ramka/print_column_chooser.h"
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

    WierszeWydruku.clear();
    const bool wlasne = WczytajWierszeWydruku(polaczenie, warunek);
    auto *okno = new TPrintColumnChooser(Application, WierszeWydruku,
                                         [this](const sData &wiersz) { return ZmierzSzerokoscWydruku(wiersz); });
    struct Zwolnij
    {
        TForm *okno;
        ~Zwolnij() { vcl::Free(okno); }
    } zwolnij{okno};
    const int wynik = okno->Choose(wlasne) ? (okno->OwnChoice() ? 1 : 2) : 3;
    if (wynik == 1)
        ZapiszWierszeWydruku(polaczenie, forma, uzytkownik, warunek);
    else if (wynik == 2)
        WykonajSQL(QStringLiteral("DELETE FROM [dbo].ust_form WHERE ") + warunek.mid(5), polaczenie);
    return wynik;
}

bool Tramka_lista_vtree::WczytajWierszeWydruku(TADOConnection *polaczenie, const QString &warunek)
{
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

    TDBGridColumns *kolumny = ListaGrid->Columns();
    if (!zapisane.empty()) {
        // The stored columns in their order, then the grid's others unticked.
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
        return true;
    }
    for (int i = 0; i < kolumny->Count(); ++i) {
        TColumn *k = kolumny->Items(i);
        WierszeWydruku.emplace_back(k->Visible() ? 2 : 0, k->Title()->Caption(),
                                    k->Width() < 1 ? 0 : k->Width(), k->FieldName());
    }
    return false;
}

void Tramka_lista_vtree::ZapiszWierszeWydruku(TADOConnection *polaczenie, const QString &forma,
                                              const QString &uzytkownik, const QString &warunek)
{
    // The marker row, then the chosen columns in their order. Names are quoted as literals, and
    // a choice without a printed row stores no column row.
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
