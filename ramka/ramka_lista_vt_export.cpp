// The list frame's exports: what the grid shows into a CSV file or an HTML page chosen by the
// user, and the print data file of list printing.
#include "ramka/ramka_lista_vt.h"

#include "ramka/list_export.h"
#include "ramka/ramka_services.h"

#include <QFile>

namespace {

// Puts the progress panel, the busy flag and the dataset's controls back however the save ends.
struct KoniecZapisu
{
    Tramka_lista_vtree *r;
    ~KoniecZapisu()
    {
        TStatusPanel *postep = r->StatusBar->Panels()->Items(2);
        if (postep->Text() == QLatin1String("0"))
            postep->SetText(QStringLiteral("0.0001"));
        postep->SetText(QStringLiteral("0"));
        r->Zajety = false;
        r->Lista->EnableControls();
        r->PostepEksportu = false;
        r->StatusBar->Panels()->Items(0)->SetText(QString());
        r->StatusBar->Repaint();
    }
};

// The file can take the new contents (it is not locked or read-only).
bool MoznaNadpisac(const QString &sciezka)
{
    QFile plik(sciezka);
    return plik.open(QIODevice::ReadWrite | QIODevice::Append);
}

} // namespace

std::vector<ramka::ExportColumn> Tramka_lista_vtree::kolumnyEksportu() const
{
    std::vector<ramka::ExportColumn> kolumny;
    TDBGridColumns *c = ListaGrid->Columns();
    for (int i = 0; i < c->Count(); ++i) {
        TColumn *k = c->Items(i);
        if (k->Visible())
            kolumny.push_back({k->FieldName(), k->Title()->Caption(), k->Width()});
    }
    return kolumny;
}

ramka::ExportTexts Tramka_lista_vtree::tekstyEksportu() const
{
    return {TytulListy, KolumnyCheckBox.ToStringList(), TekstTak, TekstNie};
}

void Tramka_lista_vtree::zapiszClick(TObject *)
{
    StatusBar->Panels()->Items(0)->SetText(PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_zapisywanie")));
    StatusBar->Repaint();
    WpisanyTekst.clear();
    KoniecZapisu koniec{this};
    try {
        SD->SetFileName(ramka::defaultExportFileName(TytulListy));
        if (!SD->Execute())
            return;
        const QString plik = SD->FileName();
        if (FileExists(plik)) {
            const int odpowiedz = Komunikat(
                    HWND(Handle()),
                    PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_plik_istnieje_czy_nadpisac")),
                    MB_YESNOCANCEL | MB_ICONQUESTION);
            if (odpowiedz == IDNO) {
                pzapisz->Click();
                return;
            }
            if (odpowiedz != IDYES)
                return;
            // The old file stays until the new one is complete; here it must only be writable.
            if (!MoznaNadpisac(plik)) {
                Komunikat(HWND(Handle()),
                          PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_nie_mozna_nadpisac")),
                          MB_OK | MB_ICONWARNING);
                return;
            }
        }
        PostepEksportu = true;
        switch (ramka::exportFormatOfFileName(plik)) {
        case ramka::ExportFormat::Csv:
            ZapiszCSV(plik);
            break;
        case ramka::ExportFormat::Html:
            ZapiszHTML(plik);
            break;
        case ramka::ExportFormat::None:
            break;
        }
    } catch (vcl::Exception &) {
        Application->HandleException(this);
    }
}

bool Tramka_lista_vtree::zapiszPlik(bool csv, const QString &sciezka)
{
    struct Cisza
    {
        TDataSet *d;
        int ile;
        bool &zajety;
        TBookmark zakladka;
        ~Cisza()
        {
            if (d->BookmarkValid(zakladka))
                d->GotoBookmark(zakladka);
            zajety = false;
            for (int i = 0; i < ile; ++i)
                d->EnableControls();
        }
    } cisza{Lista, csv ? 2 : 1, Zajety, Lista->GetBookmark()};
    for (int i = 0; i < cisza.ile; ++i)
        Lista->DisableControls();
    Zajety = true;
    const ramka::ExportProgress postep = [this](int procent) {
        StatusBar->Panels()->Items(2)->SetText(QString::number(procent));
        StatusBar->Repaint();
    };
    const auto kolumny = kolumnyEksportu();
    const auto teksty = tekstyEksportu();
    const auto pisz = [&](const ramka::ExportLine &linia) {
        if (csv)
            ramka::writeCsv(Lista, kolumny, teksty, linia, postep);
        else
            ramka::writeHtml(Lista, kolumny, teksty, linia, postep);
    };
    if (!ramka::saveExportFile(pisz, sciezka, csv ? rtl::TextEncoding::Ansi : rtl::TextEncoding::Utf16LE))
        throw vcl::EFCreateError(QStringLiteral("Cannot create file \"%1\"").arg(sciezka));
    return true;
}

bool Tramka_lista_vtree::ZapiszCSV(const QString &sciezka)
{
    return zapiszPlik(true, sciezka);
}

bool Tramka_lista_vtree::ZapiszHTML(const QString &sciezka)
{
    return zapiszPlik(false, sciezka);
}

void Tramka_lista_vtree::ZapiszXMLWydruku(int liczbaPol, const QString &sciezka, bool wgWyboru)
{
    QStringList pola;
    if (wgWyboru) {
        for (const sData &w : WierszeWydruku)
            if (w.stan != 0)
                pola << w.pole;
    } else {
        for (const ramka::ExportColumn &k : kolumnyEksportu())
            pola << k.field;
    }
    const auto pisz = [&](const ramka::ExportLine &linia) {
        ramka::writePrintData(Lista, ramka::printDataFields(pola, liczbaPol), tekstyEksportu(), linia,
                              [this](const QString &pole, const QString &wartosc) {
                                  return WartoscEksportu(pole, wartosc);
                              });
    };
    if (!ramka::saveExportFile(pisz, sciezka, rtl::TextEncoding::Utf8))
        throw vcl::EFCreateError(QStringLiteral("Cannot create file \"%1\"").arg(sciezka));
}
