/*
 * Takes a list from its grid to a file on disk in three steps. visibleExportColumns turns the
 * grid's columns into export columns, chooseListFile settles the path and hands it to the caller's
 * write callback, and writeListFile runs through the dataset. The steps do not call each other;
 * the caller joins them inside that callback.
 */
#include "ramka/list_save.h"

#include "ramka/ramka_services.h"

#include "platform/vdx/vdxdbgrid.h"

#include <QFile>

namespace ramka {

namespace {

// The file can take the new contents (it is not locked or read-only).
bool canOverwrite(const QString &path)
{
    // Append keeps the old contents: opening for writing alone would empty the file before the new
    // one exists. ReadWrite would create a missing file, so call this only for one that exists.
    QFile file(path);
    return file.open(QIODevice::ReadWrite | QIODevice::Append);
}

} // namespace

std::vector<ExportColumn> visibleExportColumns(TDBGridColumns *columns)
{
    std::vector<ExportColumn> result;
    for (int i = 0; i < columns->Count(); ++i) {
        TColumn *c = columns->Items(i);
        if (c->Visible())
            result.push_back({ c->FieldName(), c->Title()->Caption(), c->Width() });
    }
    return result;
}

void chooseListFile(const ListSaveDialog &save)
{
    save.dialog->SetFileName(defaultExportFileName(save.title));
    if (!save.dialog->Execute())
        return;
    const QString path = save.dialog->FileName();
    if (FileExists(path)) {
        const int answer = Komunikat(save.owner,
            PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_plik_istnieje_czy_nadpisac")),
            MB_YESNOCANCEL | MB_ICONQUESTION);
        // askAgain takes over the whole choice, so nothing of this call may run after it.
        if (answer == IDNO) {
            if (save.askAgain)
                save.askAgain();
            return;
        }
        if (answer != IDYES)
            return;
        // The old file stays until the new one is complete; here it must only be writable.
        if (!canOverwrite(path)) {
            Komunikat(save.owner,
                PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_nie_mozna_nadpisac")),
                MB_OK | MB_ICONWARNING);
            return;
        }
    }
    if (save.writing)
        save.writing();
    // writing has already been called here, so it can run without write following when the ending
    // gives no format.
    const ExportFormat format = exportFormatOfFileName(path);
    if (format != ExportFormat::None && save.write)
        save.write(format, path);
}

void writeListFile(TDataSet *dataSet, const std::vector<ExportColumn> &columns,
    const ExportTexts &texts, ExportFormat format, const QString &path,
    const ExportProgress &progress, int disableCount)
{
    // Puts the dataset back on return and on an exception alike. The bookmark is taken before the
    // controls are disabled.
    struct Quiet
    {
        TDataSet *d;
        int count;
        TBookmark mark;
        ~Quiet()
        {
            // The jump back comes before EnableControls, so bound controls do not follow it.
            // Disabling is counted, hence one EnableControls for each DisableControls.
            if (d->BookmarkValid(mark))
                d->GotoBookmark(mark);
            for (int i = 0; i < count; ++i)
                d->EnableControls();
        }
    } quiet { dataSet, disableCount, dataSet->GetBookmark() };
    for (int i = 0; i < disableCount; ++i)
        dataSet->DisableControls();
    // Any format but Csv is written as HTML, so None must be filtered out before, as
    // chooseListFile does.
    const bool written = format == ExportFormat::Csv
        ? saveCsvFile(dataSet, columns, texts, path, progress)
        : saveExportFile(
            [&](const ExportLine &line) { writeHtml(dataSet, columns, texts, line, progress); },
            path, rtl::TextEncoding::Utf16LE);
    if (!written)
        throw vcl::EFCreateError(QStringLiteral("Cannot create file \"%1\"").arg(path));
}

} // namespace ramka
