// The list frame's exports: what the grid shows into a CSV file or an HTML page chosen by the
// user, and the print data file of list printing.
#include "ramka/ramka_lista_vt.h"

#include "ramka/list_export.h"
#include "ramka/list_print_run.h"
#include "ramka/list_save.h"
#include "ramka/ramka_services.h"

// Writes the visible grid columns to a file the user picks, and the print fields to a data file at
// a given path. A click on save opens the dialog helper, which calls back into ZapiszCSV or
// ZapiszHTML, and both meet in zapiszPlik. Progress goes to the third status panel, which the
// guard in zapiszClick resets at the end. Zajety marks the frame busy during a write, and both
// guards clear it.
std::vector<ramka::ExportColumn> Tramka_lista_vtree::kolumnyEksportu() const
{
    return ramka::visibleExportColumns(ListaGrid->Columns());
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
    // Puts the progress panel, the busy flag and the dataset's controls back however the save ends.
    struct KoniecZapisu
    {
        Tramka_lista_vtree *r;
        ~KoniecZapisu()
        {
            TStatusPanel *postep = r->StatusBar->Panels()->Items(2);
            // A panel already showing "0" gets another text first, so that setting "0" below is a
            // real change of text.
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
    KoniecZapisu koniec{this};
    // Frame library exceptions are reported here and go no further. The guard was declared before
    // this block, so it cleans up after the report, and also after a cancelled dialog.
    try {
        ramka::ListSaveDialog zapis;
        zapis.dialog = SD;
        zapis.owner = HWND(Handle());
        zapis.title = TytulListy;
        zapis.askAgain = [this] { pzapisz->Click(); };
        zapis.writing = [this] { PostepEksportu = true; };
        // Any format other than Csv is written as HTML.
        zapis.write = [this](ramka::ExportFormat format, const QString &plik) {
            if (format == ramka::ExportFormat::Csv)
                ZapiszCSV(plik);
            else
                ZapiszHTML(plik);
        };
        ramka::chooseListFile(zapis);
    } catch (vcl::Exception &) {
        Application->HandleException(this);
    }
}

// The result is true whenever the call returns; a failed write can show itself only as an
// exception from writeListFile.
bool Tramka_lista_vtree::zapiszPlik(bool csv, const QString &sciezka)
{
    struct Wolny
    {
        // A reference to the frame's own flag, so the destructor clears Zajety itself even if the
        // write throws.
        bool &zajety;
        ~Wolny() { zajety = false; }
    } wolny{Zajety};
    Zajety = true;
    const ramka::ExportProgress postep = [this](int procent) {
        StatusBar->Panels()->Items(2)->SetText(QString::number(procent));
        // Painted at once, because the write runs inside this call and the panel would otherwise
        // wait for the next paint message.
        StatusBar->Repaint();
    };
    // The text file kept the dataset's controls disabled twice, as it always did.
    ramka::writeListFile(Lista, kolumnyEksportu(), tekstyEksportu(),
                         csv ? ramka::ExportFormat::Csv : ramka::ExportFormat::Html, sciezka, postep,
                         csv ? 2 : 1);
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

// Works out the printed fields first, then writes their values. The request points at
// WierszeWydruku and the grid's columns rather than copying them, so it describes their state at
// this moment.
void Tramka_lista_vtree::ZapiszXMLWydruku(int liczbaPol, const QString &sciezka, bool wgWyboru)
{
    ramka::ListPrintRequest wydruk;
    wydruk.chosen = wgWyboru;
    wydruk.rows = &WierszeWydruku;
    wydruk.columns = ListaGrid->Columns();
    const QStringList pola = ramka::printDataFields(ramka::printedFields(wydruk), liczbaPol);
    // saveExportFile runs this and supplies the line writer. Each value passes through
    // WartoscEksportu, so the frame can alter it by field name.
    const auto pisz = [&](const ramka::ExportLine &linia) {
        ramka::writePrintData(Lista, pola, tekstyEksportu(), linia,
                              [this](const QString &pole, const QString &wartosc) {
                                  return WartoscEksportu(pole, wartosc);
                              });
    };
    // A false result becomes an exception naming the path, since this method returns nothing to
    // its caller.
    if (!ramka::saveExportFile(pisz, sciezka, rtl::TextEncoding::Utf8))
        throw vcl::EFCreateError(QStringLiteral("Cannot create file \"%1\"").arg(sciezka));
}
