// The grid list saved to a file the user picks: a CSV text or an HTML page of the visible
// columns and every row, with the progress in the status bar.
#include "ramka/ramka_lista_fr.h"

#include "ramka/list_save.h"
#include "ramka/ramka_services.h"

void Tramka_lista_frame::zapiszClick(TObject *)
{
    StatusBar->Panels()->Items(0)->SetText(
        PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_zapisywanie")));
    szukanyTekstSiatki.clear();
    // The progress panel, the busy flag and the dataset's controls come back however a save ends.
    struct KoniecZapisu
    {
        Tramka_lista_frame *r;
        ~KoniecZapisu()
        {
            TStatusPanel *postep = r->StatusBar->Panels()->Items(2);
            if (postep->Text() == QLatin1String("0"))
                postep->SetText(QStringLiteral("0.0001"));
            postep->SetText(QStringLiteral("0"));
            r->bezMalowania = false;
            r->Lista->EnableControls();
            r->zapisWToku = false;
            r->StatusBar->Repaint();
            r->StatusBar->Panels()->Items(0)->SetText(QString());
        }
    };
    KoniecZapisu koniec { this };
    ramka::ListSaveDialog zapis;
    zapis.dialog = SD;
    zapis.owner = HWND(Handle());
    zapis.title = tytulListy;
    zapis.askAgain = [this] { pzapisz->Click(); };
    zapis.writing = [this] { zapisWToku = true; };
    zapis.write = [this](ramka::ExportFormat format, const QString &plik) {
        if (format == ramka::ExportFormat::Csv)
            ZapiszCSV(plik);
        else
            ZapiszHTML(plik);
    };
    try {
        ramka::chooseListFile(zapis);
    } catch (vcl::Exception &) {
        Application->HandleException(this);
    }
}

bool Tramka_lista_frame::zapiszPlik(bool csv, const QString &plik)
{
    struct Wolny
    {
        bool &bez;
        ~Wolny() { bez = false; }
    } wolny { bezMalowania };
    bezMalowania = true;
    const ramka::ExportProgress postep = [this](int procent) {
        StatusBar->Panels()->Items(2)->SetText(QString::number(procent));
        StatusBar->Repaint();
    };
    std::vector<ramka::ExportColumn> kolumny = ramka::visibleExportColumns(ListaGrid->Columns());
    ramka::writeListFile(Lista, kolumny,
        { tytulListy, kolumnyCheckBox.ToStringList(), tekstTak, tekstNie },
        csv ? ramka::ExportFormat::Csv : ramka::ExportFormat::Html, plik, postep);
    return true;
}

bool Tramka_lista_frame::ZapiszCSV(const QString &plik)
{
    return zapiszPlik(true, plik);
}

bool Tramka_lista_frame::ZapiszHTML(const QString &plik)
{
    return zapiszPlik(false, plik);
}
