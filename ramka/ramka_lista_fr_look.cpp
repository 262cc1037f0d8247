// The grid list frame's colours and fonts, column-width fit and asynchronous fetch.
#include "ramka/ramka_lista_fr.h"

#include "ramka/column_width_fit.h"
#include "ramka/ramka_services.h"

#include "platform/win/resources.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QMetaObject>
#include <QMovie>
#include <QPainter>

namespace {

const QString kZrodlo = QStringLiteral("ramka\\ramka_lista_fr");

} // namespace

// ---------------------------------------------------------------------------------------------
// Colours and fonts

void Tramka_lista_frame::UstawWygladListy()
{
    // The colours are read first because the lines below use them. The title font is copied before
    // its own size and colour are set, as Assign would overwrite both; a list size of 9 gives a
    // title of 11.
    WczytajKoloryListy();
    UstawCzcionkeListy(ListaGrid->Font());
    ListaGrid->TitleFont()->Assign(ListaGrid->Font());
    ListaGrid->TitleFont()->SetSize(ListaGrid->Font()->Size() + 2);
    ListaGrid->TitleFont()->SetColor(kolorySiatki.naglowekCzcionka);
    ListaGrid->Font()->SetColor(kolorySiatki.czcionka);
    ListaGrid->SetFixedColor(kolorySiatki.naglowekNiezaznaczony);
    ListaGrid->SetColor(kolorySiatki.niezaznaczonyGl);
    kolorWiersza = kolorySiatki.niezaznaczonyGl;
}

void Tramka_lista_frame::WczytajKoloryListy()
{
    ramka::readListColours(&kolorySiatki);
}

void Tramka_lista_frame::WczytajKoloryIni()
{
    ramka::readListColoursIni(&kolorySiatki);
}

// ---------------------------------------------------------------------------------------------
// Column-width fit

void Tramka_lista_frame::DopasujSzerokosci(const QString &pole)
{
    // Measuring walks the rows, so the dataset must come out as it went in: the position is kept
    // as a key and a bookmark, and drawing and the scroll handlers are off meanwhile. An empty
    // pole fits all columns.
    const sIdGuid klucz = kluczBiezacego();
    bezMalowania = true;
    Lista->DisableControls();
    TDataSet::TDataSetNotifyEvent przed = std::move(Lista->BeforeScroll);
    TDataSet::TDataSetNotifyEvent po = std::move(Lista->AfterScroll);
    // A moved-from handler need not be empty, so both are cleared explicitly. They are put back
    // after the catch, so a failed fit does not lose them.
    Lista->BeforeScroll = nullptr;
    Lista->AfterScroll = nullptr;
    TBookmark miejsce;
    try {
        if (Lista->Active()) {
            miejsce = Lista->GetBookmark();
            QFont czcionka = ListaGrid->Font()->toQFont();
            {
                TFont f;
                UstawCzcionkeListy(&f);
                // Bold text is wider, so where rows can be bold the widths are measured in bold.
                if (wierszPogrubiony)
                    f.SetStyle(TFontStyles { fsBold });
                czcionka = f.toQFont();
            }
            static const QStringList kRamkiLoginow { QStringLiteral("lista_aktywnosci_frame"),
                QStringLiteral("discedit_frame_form"), QStringLiteral("discedit_frame_form1") };
            std::vector<TColumn *> kolumnyCelu;
            std::vector<ramka::WidthFitColumn> cele;
            TDBGridColumns *kolumny = ListaGrid->Columns();
            for (int i = 0; i < kolumny->Count(); ++i) {
                TColumn *k = kolumny->Items(i);
                if (!pole.isEmpty() && k->FieldName() != pole)
                    continue;
                TField *p = Lista->FindField(k->FieldName());
                ramka::WidthFitColumn cel { p, SzerokoscKolumny(k), 15 };
                // An icon column gets 16 pixels on top of the usual 15, so 31 in all.
                if (p && kolumnyIkon.IndexOf(p->FieldName()) >= 0)
                    cel.extra += 16;
                // The display format decides, not the field type: a date shown without a time is
                // measured as a whole day.
                if (auto *data = qobject_cast<TDateTimeField *>(p))
                    cel.wholeDays = !ramka::showsTimeOfDay(data->DisplayFormat());
                if (p && p->OnGetText && kRamkiLoginow.contains(Name())) {
                    // The handler shows logins: the widest of them is the start.
                    auto q = hostQuery(QStringLiteral("select nazwisko_imie_login from vlistau "),
                        Lista->Connection());
                    OtworzDataSet(q.get(), false);
                    const QFontMetrics miary(ListaGrid->Font()->toQFont());
                    if (q->Active())
                        for (q->First(); !q->Eof(); q->Next())
                            cel.width = std::max(cel.width,
                                miary.horizontalAdvance(
                                    q->FieldByName(QStringLiteral("nazwisko_imie_login"))
                                        ->AsString())
                                    + 10);
                }
                // The two lists run in parallel: entry i of cele holds the width for entry i of
                // kolumnyCelu.
                kolumnyCelu.push_back(k);
                cele.push_back(cel);
            }
            Lista->First();
            ramka::fitColumnWidths(Lista, cele, czcionka);
            Lista->GotoBookmark(miejsce);
            // Widths are set after the measuring is finished and the row restored, so an exception
            // in either leaves the columns untouched.
            for (size_t i = 0; i < cele.size(); ++i)
                kolumnyCelu[i]->SetWidth(cele[i].width);
        }
    } catch (const std::exception &) {
        // The grid keeps the widths it had.
        if (!miejsce.IsEmpty() && Lista->BookmarkValid(miejsce))
            Lista->GotoBookmark(miejsce);
    }
    Lista->BeforeScroll = std::move(przed);
    Lista->AfterScroll = std::move(po);
    Lista->EnableControls();
    bezMalowania = false;
    // The record is looked up again after the handlers are back, so they can react to the move.
    if (!klucz.CzyPusty())
        UstawRekordWgIdLubGuid(klucz.id, klucz.guid, QStringLiteral("id"));
    ListaGrid->Invalidate();
}

void Tramka_lista_frame::DopasujSzerokosciRaz()
{
    if (!dostosuj_szerokosc->Enabled() || !CzyDopasowac())
        return;
    // This comes before the fit, so it is done even when the fit changes nothing.
    ZapiszDopasowanie();
    dostosuj_szerokoscClick(dostosuj_szerokosc);
}

// ---------------------------------------------------------------------------------------------
// Asynchronous fetch

void Tramka_lista_frame::UstawTrybAsync(bool wlaczony)
{
    // The mode is stored in any case; switching it off, or an empty nazwaDll, leaves the cursor
    // and connection as they are.
    trybAsync = wlaczony;
    if (nazwaDll.isEmpty() || !wlaczony)
        return;
    Lista->SetCursorType(ctKeyset);
    QString polaczenie = Lista->Connection() ? Lista->Connection()->ConnectionString() : QString();
    // The 10 is the length of the searched text, so the two must change together. A connection
    // string without that text is used unchanged.
    const int aplikacja = polaczenie.indexOf(QLatin1String("APP=Kolmar"));
    if (aplikacja >= 0)
        polaczenie.replace(aplikacja, 10, QStringLiteral("APP=Kolmar AsynchList"));
    // The frame owns this connection and Lista gets a bare pointer, so it must live as long as
    // Lista uses it.
    polaczenieAsync = std::make_unique<TADOConnection>(nullptr);
    polaczenieAsync->SetConnectionString(polaczenie);
    polaczenieAsync->SetLoginPrompt(false);
    Lista->SetConnection(polaczenieAsync.get());
    try {
        const std::optional<QByteArray> gif = win::ReadFileResource(
            Application->ExeName(), QStringLiteral("RCDATA"), QStringLiteral("THE_GIF"));
        if (gif) {
            // QMovie reads from the buffer while it plays, so the buffer is a member too and must
            // stay open and outlive the movie.
            gifBufor = std::make_unique<QBuffer>();
            gifBufor->setData(*gif);
            gifBufor->open(QIODevice::ReadOnly);
            gifAnimacja = std::make_unique<QMovie>(gifBufor.get());
            UruchomAnimacje();
        }
    } catch (const std::exception &) {
        // Without the picture the list loads without the busy sign.
    }
}

// A fetch counts as running while trybAsync is set and wczytano is not. With zamknij the list is
// closed even when no fetch is running.
void Tramka_lista_frame::AnulujWczytywanie(bool zamknij)
{
    if (bezOtwierania)
        return;
    if (trybAsync && !wczytano) {
        anulowanie = true;
        Screen->SetCursor(crHourGlass);
        TStatusPanel *panel = StatusBar->Panels()->Items(0);
        panel->SetText(PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_ramka_Anulowanie"))
            + QStringLiteral("..."));
        // Repaint draws at once. Closing may hold up the thread, and the notice would otherwise
        // not appear in time.
        StatusBar->Repaint();
        // A completion still on its way belongs to the fetch that ends here.
        ++m_pobranie;
        panel->SetText(QString());
        // With zamknij the close is left to the test below, so it happens once.
        if (!zamknij)
            Lista->Close();
    }
    if (zamknij)
        Lista->Close();
    if (trybAsync) {
        UstawPrzyciski();
        Screen->SetCursor(crDefault);
        anulowanie = false;
    }
}

void Tramka_lista_frame::zakonczPobieranieAsync()
{
    // The rows arrive after the open returned: the completion runs once the caller is done.
    const int pobranie = ++m_pobranie;
    // The queued call may arrive after the frame is gone, hence the guarded pointer. The number
    // tells calls apart: after two opens m_pobranie is 2, so the call holding 1 does nothing.
    QPointer<Tramka_lista_frame> ja(this);
    QMetaObject::invokeMethod(
        this,
        [ja, pobranie] {
            if (!ja || ja->m_pobranie != pobranie || !ja->Lista->Active() || ja->wczytano)
                return;
            ja->ListaFetchProgress(ja->Lista);
            ja->ListaFetchComplete(ja->Lista);
        },
        Qt::QueuedConnection);
}

void Tramka_lista_frame::ListaFetchProgress(TDataSet *)
{
    postepPobierania = true;
}

void Tramka_lista_frame::ListaFetchComplete(TDataSet *)
{
    obslugaPobrania = true;
    // From here on AnulujWczytywanie finds no fetch to stop, and a late animation frame ends the
    // animation.
    wczytano = true;
    zaznaczone.wczytano = true;
    if (przeliczPodsumowanie) {
        przeliczPodsumowanie = false;
        PrzeliczPodsumowanie();
    }
    PokazLiczbeRekordow();
    if (CzyPodsumowanie())
        PrzeliczPodsumowanie();
    if (trybAsync)
        ZatrzymajAnimacje();
    UstawPrzyciski();
    // Painting held back during the fetch is released here, with a repaint for what was missed.
    if (bezMalowania) {
        bezMalowania = false;
        ListaGrid->Invalidate();
    }
    obslugaPobrania = false;
}

void Tramka_lista_frame::UruchomAnimacje()
{
    if (!gifAnimacja)
        return;
    gifAnimacja->start();
    StatusBar->Panels()->Items(0)->SetStyle(psOwnerDraw);
    // An earlier connection is dropped first; a second start would otherwise draw each frame twice
    // and count it twice.
    QObject::disconnect(gifAnimacja.get(), &QMovie::frameChanged, this, nullptr);
    connect(gifAnimacja.get(), &QMovie::frameChanged, this, [this](int) { KlatkaAnimacji(); });
    KlatkaAnimacji();
}

void Tramka_lista_frame::ZatrzymajAnimacje()
{
    if (gifAnimacja)
        gifAnimacja->stop();
    // The panel goes back to plain text even when there is no movie, so its text can show again.
    StatusBar->Panels()->Items(0)->SetStyle(psText);
    StatusBar->Invalidate();
}

// Besides drawing the busy sign, a frame serves as the pulse of the fetch: it updates the number
// of rows reached and, now and then, the displayed count.
void Tramka_lista_frame::KlatkaAnimacji()
{
    TCanvas *plotno = StatusBar->Canvas();
    // Outside the status bar's paint the frame is drawn with its next one.
    if (!plotno->HandleAllocated()) {
        StatusBar->Invalidate();
        return;
    }
    const int x0 = 2;
    const int y0 = 2;
    // While cancelling, a red 12-pixel square on a white 16-pixel one takes the place of the
    // picture.
    if (anulowanie) {
        plotno->Brush()->SetColor(clWhite);
        plotno->FillRect(TRect { x0, y0, x0 + 16, y0 + 16 });
        plotno->Brush()->SetColor(clRed);
        plotno->FillRect(TRect { x0 + 2, y0 + 2, x0 + 14, y0 + 14 });
        return;
    }
    if (wczytano) {
        ZatrzymajAnimacje();
        return;
    }
    // The record number on the last row tells how many rows have arrived. Once 50 are reached this
    // stops, and the dataset is no longer moved. The controls are off so the grid does not jump to
    // the end and back.
    if (postepPobierania && liczbaPobranych < 50 && Lista->Active()) {
        Lista->DisableControls();
        const TBookmark miejsce = Lista->GetBookmark();
        Lista->Last();
        liczbaPobranych = Lista->RecNo();
        if (Lista->BookmarkValid(miejsce))
            Lista->GotoBookmark(miejsce);
        Lista->EnableControls();
    }
    if (gifAnimacja) {
        const QImage klatka = gifAnimacja->currentImage();
        if (QPainter *p = plotno->ActivePainter())
            p->drawImage(QPoint(x0, y0), klatka);
    }
    // The count is refreshed on every sixth frame drawn, not on each one.
    if (++licznikKlatek >= 6) {
        licznikKlatek = 0;
        PokazLiczbeRekordow();
    }
}
