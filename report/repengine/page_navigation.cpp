/*
 * Moves the report window through its pages and handles its zoom and text search. A report is one
 * component or, with czyRMKPP set, three whose pages count as one run: main part, RWU, RON.
 * `biezacaStrona` is the place in that run. The buttons and the page box change it and pokazStrone
 * turns it into a component and a page of its own, while the viewers' stop events bring their page
 * back into it. `wNawigacji` keeps those events from changing the number in the middle of a
 * command that sets it.
 */
#include "report/repengine/page_navigation.h"

#include "funkcje/translation.h"
#include "platform/crpe/crpe.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vdx/vdxedits.h"
#include "report/repengine/preview_window.h"
#include "report/repengine/viewer_embedding.h"

#include <algorithm>

namespace repengine {

// Pages count from 1. With S = 5, W = 3 and N = 2, page 5 is page 5 of the main part, page 7 is
// page 2 of RWU and page 9 is page 1 of RON. A part without pages is passed over. A number past
// the end is not cut here, so callers limit it first.
MiejsceStrony ZnajdzStrone(int c, int S, int W, int N, bool czyRMKPP)
{
    if (!czyRMKPP || c <= S)
        return { CzescRaportu::Glowny, c };
    if (W > 0 && c <= S + W)
        return { CzescRaportu::RWU, c - S };
    if (N > 0)
        return { CzescRaportu::RON, c - S - W };
    return { CzescRaportu::Glowny, c };
}

} // namespace repengine

using repengine::CzescRaportu;
using repengine::Podglad;

namespace {

QString T(const char *klucz)
{
    return PobierzTekstZasobu(QString::fromLatin1(klucz));
}

int razemStron(Tcrystal_raport_form *okno)
{
    // The three-part report is counted from the numbers kept in the window, a single report by
    // asking its component.
    if (okno->czyRMKPP)
        return okno->stronyGlowne + okno->stronyRWU + okno->stronyRON;
    return okno->CrystalRaport->Pages()->Count();
}

TCrpe *komponentCzesci(Tcrystal_raport_form *okno, CzescRaportu czesc)
{
    switch (czesc) {
    case CzescRaportu::RWU:
        return okno->cr_ROZ_RWU;
    case CzescRaportu::RON:
        return okno->cr_ROZ_RON;
    default:
        return okno->CrystalRaport;
    }
}

repengine::MiejsceStrony miejsce(Tcrystal_raport_form *okno, int c)
{
    return repengine::ZnajdzStrone(
        c, okno->stronyGlowne, okno->stronyRWU, okno->stronyRON, okno->czyRMKPP);
}

// Shows page c of the sequence: for the three-part report the component that holds it is shown
// and the others hidden.
void pokazStrone(Tcrystal_raport_form *okno, int c, bool fokus)
{
    if (!okno->czyRMKPP) {
        okno->CrystalRaport->Pages()->GoToPage(int16_t(c));
        return;
    }
    const repengine::MiejsceStrony m = miejsce(okno, c);
    TCrpe *pokazany = komponentCzesci(okno, m.czesc);
    for (TCrpe *raport : { okno->CrystalRaport, okno->cr_ROZ_RWU, okno->cr_ROZ_RON }) {
        if (raport == pokazany)
            raport->ShowWindow();
        else
            raport->HideWindow();
    }
    // The page box passes false, because its handler moves the focus itself after it has refreshed
    // the box.
    if (fokus)
        pokazany->SetFocus();
    // The component gets the page within its part, not the place in the whole run.
    pokazany->Pages()->GoToPage(int16_t(m.strona));
}

Podglad podgladCzesci(CzescRaportu czesc)
{
    switch (czesc) {
    case CzescRaportu::RWU:
        return Podglad::RWU;
    case CzescRaportu::RON:
        return Podglad::RON;
    default:
        return Podglad::Glowny;
    }
}

} // namespace

void AktualizujPoleStrony(Tcrystal_raport_form *okno)
{
    // Overwrites whatever was typed, which is also how unusable input in the box is undone.
    okno->MemoStronaZ->SetText(QString::number(okno->biezacaStrona));
}

void Tcrystal_raport_form::PierwszaStronaTBClick(TObject *)
{
    const int poprzednia = biezacaStrona;
    biezacaStrona = 1;
    // On page 1 already, the viewer is not asked again; only the box is refreshed.
    if (poprzednia != 1)
        pokazStrone(this, 1, true);
    AktualizujPoleStrony(this);
}

void Tcrystal_raport_form::PoprzedniaStronaTBClick(TObject *Sender)
{
    const int poprzednia = biezacaStrona;
    biezacaStrona = std::max(biezacaStrona - 1, 1);
    if (biezacaStrona != poprzednia) {
        pokazStrone(this, biezacaStrona, true);
        // The wheel came back from the top of a part: the page before it shows its end.
        if (!Sender && czyRMKPP) {
            // RON is the last part, so a step back cannot enter it from another one.
            // NastepnaStronaTBClick leaves out the main part for the mirrored reason and scrolls
            // the entered page to its start.
            const CzescRaportu czesc = miejsce(this, biezacaStrona).czesc;
            if (czesc != CzescRaportu::RON)
                repengine::PrzewinWidok(Podglady()->Widok(podgladCzesci(czesc)), true);
        }
    }
    AktualizujPoleStrony(this);
}

void Tcrystal_raport_form::NastepnaStronaTBClick(TObject *Sender)
{
    // Stop events that arrive while the page changes would otherwise write the viewer's own index
    // over the new number.
    wNawigacji = true;
    const int poprzednia = biezacaStrona;
    biezacaStrona = std::min(biezacaStrona + 1, razemStron(this));
    // With no pages at all the limit is 0; the former number is put back, and as nothing has
    // changed no page is asked for.
    if (biezacaStrona < 1)
        biezacaStrona = poprzednia;
    if (biezacaStrona != poprzednia) {
        pokazStrone(this, biezacaStrona, true);
        if (!Sender && czyRMKPP) {
            const CzescRaportu czesc = miejsce(this, biezacaStrona).czesc;
            if (czesc != CzescRaportu::Glowny)
                repengine::PrzewinWidok(Podglady()->Widok(podgladCzesci(czesc)), false);
        }
    }
    AktualizujPoleStrony(this);
    wNawigacji = false;
}

void Tcrystal_raport_form::OstatniaStronaTBClick(TObject *)
{
    const int poprzednia = biezacaStrona;
    // The total is also the last page of the last part that has any: with 5, 3 and 0 pages, page 8
    // is page 3 of RWU.
    biezacaStrona = razemStron(this);
    if (biezacaStrona != poprzednia)
        pokazStrone(this, biezacaStrona, true);
    AktualizujPoleStrony(this);
}

void Tcrystal_raport_form::MemoStronaZKeyPress(TObject *, QChar &Key)
{
    // The key has not reached the box yet, so this is the text as it was before the key.
    const QString tekst = MemoStronaZ->Text();
    bool liczba = false;
    const int c = tekst.toInt(&liczba);
    // Digits, Backspace (8) and the dot pass on to the box. If it already held something that is
    // no number, the current page is written back before the key takes effect.
    if (Key.isDigit() || Key == QChar(8) || Key == QLatin1Char('.')) {
        if (!tekst.isEmpty() && !liczba)
            AktualizujPoleStrony(this);
        return;
    }
    if (Key == QChar(13)) {
        Key = QChar();
        wNawigacji = true;
        if (liczba) {
            const int razem = czyRMKPP ? stronyGlowne + stronyRWU + stronyRON : stronyGlowne;
            // The typed number is held within the report: with 10 pages, 0 becomes 1 and 99
            // becomes 10. Text that is no number leaves the page as it was.
            biezacaStrona = std::max(std::min(c, razem), 1);
            pokazStrone(this, biezacaStrona, false);
        }
        AktualizujPoleStrony(this);
        wNawigacji = false;
        komponentCzesci(this, miejsce(this, biezacaStrona).czesc)->SetFocus();
        return;
    }
    // Clearing the key swallows it, so letters do not get into the box.
    Key = QChar();
}

void Tcrystal_raport_form::MemoStronaZClick(TObject *)
{
    MemoStronaZ->SelectAll();
}

void Tcrystal_raport_form::CrystalRaportwOnStopEvent(TObject *, bool &)
{
    // The viewer's page counts only while the current page lies in this part, so an event from a
    // hidden viewer cannot pull the number away. An index below 1 is ignored.
    if (!wNawigacji && biezacaStrona <= stronyGlowne) {
        const int indeks = CrystalRaport->Pages()->GetIndex();
        if (indeks > 0)
            biezacaStrona = indeks;
    }
    AktualizujPoleStrony(this);
}

void Tcrystal_raport_form::cr_ROZ_RWUwOnStopEvent(TObject *, bool &)
{
    if (!wNawigacji && biezacaStrona > stronyGlowne && biezacaStrona <= stronyGlowne + stronyRWU) {
        const int indeks = cr_ROZ_RWU->Pages()->GetIndex();
        if (indeks > 0)
            biezacaStrona = stronyGlowne + indeks;
    }
    AktualizujPoleStrony(this);
}

void Tcrystal_raport_form::cr_ROZ_RONwOnStopEvent(TObject *, bool &)
{
    // No upper limit is tested, as no part follows RON.
    if (!wNawigacji && biezacaStrona > stronyGlowne + stronyRWU) {
        const int indeks = cr_ROZ_RON->Pages()->GetIndex();
        if (indeks > 0)
            biezacaStrona = stronyGlowne + stronyRWU + indeks;
    }
    AktualizujPoleStrony(this);
}

namespace {

void ustawPowiekszenie(Tcrystal_raport_form *okno, int tryb, int procent)
{
    for (TCrpe *raport : { okno->CrystalRaport, okno->cr_ROZ_RON, okno->cr_ROZ_RWU }) {
        // The two further components take part only in the three-part report.
        if (raport != okno->CrystalRaport && !okno->czyRMKPP)
            continue;
        // A positive percentage wins over `tryb`. The callers pass mode 0 for 100%, 1 for the
        // width and 2 for the whole page.
        if (procent > 0)
            raport->WindowZoom()->SetMagnification(procent);
        else
            raport->WindowZoom()->SetPreview(tryb);
    }
}

void wcisnijZoom(Tcrystal_raport_form *okno, TToolButton *wcisniety)
{
    // With nullptr all three buttons come up.
    for (TToolButton *b : { okno->ZoomNormalTB, okno->ZoomSzerokoscTB, okno->ZoomCalaTB })
        b->SetDown(b == wcisniety);
}

void przyciskZoomu(
    Tcrystal_raport_form *okno, int tryb, TToolButton *przycisk, const QString &tekst)
{
    ustawPowiekszenie(okno, tryb, 0);
    wcisnijZoom(okno, przycisk);
    okno->ZoomComboBox->SetText(tekst);
}

} // namespace

void Tcrystal_raport_form::ZoomNormalTBClick(TObject *)
{
    przyciskZoomu(this, 0, ZoomNormalTB, QStringLiteral("100%"));
}

void Tcrystal_raport_form::ZoomSzerokoscTBClick(TObject *)
{
    przyciskZoomu(this, 1, ZoomSzerokoscTB, T("Resstrings_IDS_szer"));
}

void Tcrystal_raport_form::ZoomCalaTBClick(TObject *)
{
    przyciskZoomu(this, 2, ZoomCalaTB, T("Resstrings_IDS_cala_str"));
}

void Tcrystal_raport_form::ZoomComboBoxChange(TObject *)
{
    const int wysokosc = Height();
    const int i = ZoomComboBox->ItemIndex();
    // An index below 0 means that no list entry is chosen, so the typed text is read. The named
    // sizes are compared with the translated texts, and the list entries must therefore carry the
    // same ones.
    const QString tekst = i >= 0 ? ZoomComboBox->Items()->Strings(i) : ZoomComboBox->Text();
    if (tekst == T("Resstrings_IDS_cala_str")) {
        ustawPowiekszenie(this, 2, 0);
        wcisnijZoom(this, ZoomCalaTB);
    } else if (tekst == T("Resstrings_IDS_szer")) {
        ustawPowiekszenie(this, 1, 0);
        wcisnijZoom(this, ZoomSzerokoscTB);
    } else if (tekst == QLatin1String("100%")) {
        ustawPowiekszenie(this, 0, 0);
        wcisnijZoom(this, ZoomNormalTB);
    } else {
        bool liczba = false;
        // The last character is taken for the percent sign: "75%" gives 75. Text that gives no
        // positive number leaves the zoom as it is.
        const int procent = tekst.left(tekst.size() - 1).toInt(&liczba);
        if (liczba && procent > 0)
            ustawPowiekszenie(this, 0, procent);
        wcisnijZoom(this, nullptr);
    }
    // The viewers lay themselves out again at the new height.
    SetHeight(wysokosc + 1);
    SetHeight(wysokosc);
}

void Tcrystal_raport_form::szukany_tekstEnter(TObject *)
{
    // Italic type marks a prompt and not the user's text, and szukany_tekstChange does not search
    // while it is on. The prompt is removed on the first entry only, as the style is reset here.
    if (szukany_tekst->Font()->Style().Contains(fsItalic)) {
        szukany_tekst->Font()->SetStyle({});
        szukany_tekst->Font()->SetColor(clWindowText);
        szukany_tekst->SetText(QString());
    }
}

void Tcrystal_raport_form::szukany_tekstChange(TObject *)
{
    const QString tekst = szukany_tekst->Text();
    if (tekst.isEmpty() || szukany_tekst->Font()->Style().Contains(fsItalic))
        return;
    CrystalRaport->Search(tekst);
    AktualizujPoleStrony(this);
}

void Tcrystal_raport_form::szukany_tekstKeyDown(TObject *Sender, uint16_t &Key, TShiftState)
{
    // Enter (13) repeats the search for a text that has not changed.
    if (Key == 13)
        szukany_tekstChange(Sender);
}
