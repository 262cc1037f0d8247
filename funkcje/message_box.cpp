/*
 * Builds a borderless box from nested panels and shows it modally over a half-transparent black
 * form laid on the main window. The constructor creates the whole control tree, picks icon, title
 * style and buttons from the type code, and derives the box height from the finished text label.
 * Widening is a separate, optional step between construction and Pokaz, and it measures the
 * caption already in the label. Pokaz returns the modal result of the button that closed the box.
 * Both forms last as long as this object.
 */
#include "funkcje/message_box.h"

#include "funkcje/drawing.h"
#include "funkcje/translation.h"
#include "platform/rtl/hostpath.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vdx/vdxedits.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

// Used twice: as the constraint on the form and as the limit where the constructor stops growing
// the box and cuts the text instead.
constexpr int kMaxHeight = 700;

QString iconName(int typ)
{
    // Any code without a case, 3 included, gets the "none" icon name rather than failing.
    switch (typ) {
    case 0:
        return QStringLiteral("info");
    case 1:
        return QStringLiteral("warning");
    case 2:
        return QStringLiteral("ask");
    case 4:
        return QStringLiteral("error");
    default:
        return QStringLiteral("none");
    }
}

// The modal result given here is what ends ShowModal on a click, so the buttons need no click
// handler. The same value comes back from Pokaz.
TVDXColorButton *makeButton(TForm *owner, TPanel *parent, int left, int top, int width,
    const QString &caption, int result, int style = 0)
{
    auto *b = new TVDXColorButton(owner); // owned by the box form
    b->SetColorStyle(style);
    b->SetParent(parent);
    b->SetBounds(left, top, width, 24);
    b->SetCaption(caption);
    b->SetModalResult(result);
    return b;
}

} // namespace

TMessageBox::TMessageBox(
    TApplication *aplikacja, const QString &tekst, const QString &tytul, int typ)
{
    // May be null; the overlay then gets no bounds from here.
    TForm *m = aplikacja->MainForm();
    Okno = new TForm(aplikacja); // owned by the application, freed by the destructor
    Zaslona = new TForm(aplikacja); // likewise
    PanelZewnetrzny = new TPanel(Okno);
    PanelWewnetrzny = new TPanel(Okno);
    PanelTytulu = new TPanel(Okno);
    PanelTekstu = new TPanel(Okno);
    PanelPrzyciskow = new TPanel(Okno);
    Ikona = new TImage(Okno);
    EtykietaTytulu = new TLabel(Okno);
    EtykietaTekstu = new TLabel(Okno);

    Okno->SetBorderStyle(bsNone);
    Okno->SetPosition(poOwnerFormCenter);
    Okno->SetDoubleBuffered(true);
    Okno->SetColor(rgb(234, 241, 247));
    Okno->Font()->SetName(QStringLiteral("Segoe UI"));
    Okno->Font()->SetHeight(-12);
    Okno->Font()->SetColor(rgb(26, 92, 144));
    Okno->SetCaption(QString());
    Okno->SetWidth(500);
    Okno->SetHeight(246);
    Okno->Constraints()->SetMaxHeight(kMaxHeight);

    Zaslona->SetBorderStyle(bsNone);
    Zaslona->SetDoubleBuffered(true);
    if (m) {
        // The side border is half the difference between outer and client width, and the bottom
        // border is taken to be equally thick. A main form of 816 x 639 with a client area of 800
        // x 600 gives b = 8 and a top offset of 639 - 600 - 8 = 31, which leaves caption and
        // borders undimmed.
        const int b = (m->Width() - m->ClientWidth()) / 2;
        Zaslona->SetBounds(m->Left() + b, m->Top() + m->Height() - m->ClientHeight() - b,
            m->ClientWidth(), m->ClientHeight());
    }
    // Keeps the overlay at the bounds just set instead of letting the form be placed by another
    // rule.
    Zaslona->SetPosition(poDesigned);
    Zaslona->SetColor(clBlack);
    Zaslona->SetCaption(QString());
    Zaslona->SetAlphaBlend(true);
    // 51 of 255 is one fifth opacity: the main window stays readable under the black.
    Zaslona->SetAlphaBlendValue(51);

    // The frame comes from nesting: every panel keeps a margin of 1, so the coloured outer panel
    // shows as a thin line around the white inner one.
    UstawPanel(PanelZewnetrzny, Okno, alClient, rgb(209, 184, 155));
    UstawPanel(PanelWewnetrzny, PanelZewnetrzny, alClient, clWhite);
    UstawPanel(PanelTytulu, PanelWewnetrzny, alTop, rgb(234, 241, 247));
    PanelTytulu->SetParentFont(false);
    PanelTytulu->Font()->SetName(QStringLiteral("Segoe UI Semibold"));
    PanelTytulu->Font()->SetHeight(-13);
    PanelTytulu->Font()->SetColor(rgb(36, 52, 70));
    UstawPanel(PanelTekstu, PanelWewnetrzny, alClient, clWhite);
    UstawPanel(PanelPrzyciskow, PanelWewnetrzny, alBottom, clWhite);

    Ikona->SetParent(PanelTytulu);
    Ikona->SetBounds(21, 10, 45, 44);
    const QString icon
        = rtl::HostPath(QStringLiteral("gfx\\icons\\") + iconName(typ) + QStringLiteral(".png"));
    // Without the icon file the image stays empty and the box still opens.
    if (FileExists(icon))
        Ikona->Picture()->LoadFromFile(icon);

    EtykietaTytulu->SetParent(PanelTytulu);
    // 21 + 45 + 24 puts the title at 90, clear of the icon.
    EtykietaTytulu->SetLeft(Ikona->Left() + Ikona->Width() + 24);
    EtykietaTytulu->Constraints()->SetMinWidth(350);
    EtykietaTytulu->Constraints()->SetMaxWidth(350);
    EtykietaTytulu->Constraints()->SetMaxHeight(49);
    EtykietaTytulu->SetWordWrap(true);
    QString title = tytul.isEmpty() ? aplikacja->Title() : tytul;
    // Errors get a larger red title. Assign has to come before the colour and height, since it
    // copies the whole panel font and would overwrite them. An empty title becomes the upper-cased
    // error word here, not the application's title.
    if (typ == 4) {
        EtykietaTytulu->SetParentFont(false);
        EtykietaTytulu->Font()->Assign(PanelTytulu->Font());
        EtykietaTytulu->Font()->SetColor(rgb(255, 0, 0));
        EtykietaTytulu->Font()->SetHeight(-15);
        if (tytul.isEmpty())
            title = PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_blad")).toUpper();
    }
    EtykietaTytulu->SetCaption(title);
    // Centred only after the caption is set, because the wrapped label's height depends on it: a
    // label 17 high in a panel of 59 goes to 21.
    EtykietaTytulu->SetTop((PanelTytulu->Height() - EtykietaTytulu->Height()) / 2);

    EtykietaTekstu->SetParent(PanelTekstu);
    EtykietaTekstu->SetTop(10);
    EtykietaTekstu->SetLeft(47);
    // Equal minimum and maximum pin the width, so a longer text wraps and the label grows in
    // height alone. The box height below relies on that.
    EtykietaTekstu->Constraints()->SetMinWidth(400);
    EtykietaTekstu->Constraints()->SetMaxWidth(400);
    EtykietaTekstu->SetWordWrap(true);
    EtykietaTekstu->SetCaption(tekst);

    if (typ == 2) {
        Przycisk1 = makeButton(Okno, PanelPrzyciskow, 89, 10, 152,
            PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_DrTygKBisTak")), mrYes, 2);
        // Placed from the first button: 89 + 152 + 13 = 254.
        Przycisk2 = makeButton(Okno, PanelPrzyciskow, Przycisk1->Left() + Przycisk1->Width() + 13,
            10, 152, PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_DrTygKBisNie")), mrNo);
    } else {
        Przycisk1 = makeButton(Okno, PanelPrzyciskow, 197, 17, 102, QStringLiteral("OK"), mrOk);
    }

    // With both panels at 59 the fixed part is 59 + 59 + 30 = 148. A text 34 high gives a box of
    // 182; a text of 552 reaches 700 and takes the cutting branch.
    const int h = PanelTytulu->Height() + EtykietaTekstu->Height() + PanelPrzyciskow->Height() + 30;
    if (h < kMaxHeight) {
        Okno->SetHeight(h);
    } else {
        // Too long a text is cut at the bottom of the largest box.
        EtykietaTekstu->SetAutoSize(false);
        Okno->SetHeight(kMaxHeight);
        EtykietaTekstu->SetAlignWithMargins(true);
        EtykietaTekstu->Margins()->SetBounds(47, 10, 47, 0);
        EtykietaTekstu->SetAlign(alClient);
        EtykietaTekstu->SetEllipsisPosition(epEndEllipsis);
    }
}

// Panels, labels, icon and buttons are owned by Okno and go with it, so only the two forms are
// freed here.
TMessageBox::~TMessageBox()
{
    vcl::Free(Zaslona);
    vcl::Free(Okno);
}

// Switching on resizes the box at once. Switching off just clears the flag; a box already widened
// keeps its width. Returns the value passed in.
bool TMessageBox::UstawAutoSzerokosc(bool wlacz)
{
    if (wlacz)
        DopasujSzerokosc();
    AutoSzerokosc = wlacz;
    return wlacz;
}

void TMessageBox::DopasujSzerokosc()
{
    // A widest line of 620 gives a label of 620 and a box of 720; one of 300 falls back to 400 and
    // 500.
    const int w = SzerokoscTekstu(EtykietaTekstu->Caption());
    const int labelWidth = std::max(w, 400);
    // The constructor pinned the label at 400, so both limits have to move along with the width.
    EtykietaTekstu->Constraints()->SetMinWidth(labelWidth);
    EtykietaTekstu->Constraints()->SetMaxWidth(labelWidth);
    EtykietaTekstu->SetWidth(labelWidth);
    const int boxWidth = std::max(w + 100, 500);
    Okno->Constraints()->SetMaxWidth(boxWidth);
    Okno->SetWidth(boxWidth);
    Przycisk1->SetLeft(int(std::trunc(Okno->Width() * 0.5 - Przycisk1->Width() * 0.5)));
}

int TMessageBox::SzerokoscTekstu(const QString &tekst) const
{
    if (tekst.isEmpty())
        return 0;
    TCanvas *canvas = EtykietaTekstu->Canvas();
    // The canvas must carry the label's own font, or the widths would not match the text as drawn.
    canvas->SetFont(EtykietaTekstu->Font());
    int widest = 0;
    // Splits at line breaks only, so a long paragraph counts with its full unwrapped length.
    for (const QString &line : tekst.split(QLatin1Char('\n')))
        widest = std::max(widest, canvas->TextWidth(line));
    return widest;
}

// Common set-up for the nested panels. The height of 59 matters for those aligned to the top or
// bottom; a client-aligned panel takes whatever space is left. The parent background is switched
// off so that the panel's own colour is painted.
void TMessageBox::UstawPanel(TPanel *panel, TWinControl *rodzic, TAlign wyrownanie, int kolor)
{
    panel->SetParent(rodzic);
    panel->SetParentBackground(false);
    panel->Margins()->SetBounds(1, 1, 1, 1);
    panel->SetAlignWithMargins(true);
    panel->SetBevelOuter(bvNone);
    panel->SetAlign(wyrownanie);
    panel->SetHeight(59);
    panel->SetColor(kolor);
    panel->SetCaption(QString());
}

int TMessageBox::Pokaz()
{
    vcl::MessageShown(EtykietaTekstu->Caption());
    // The overlay goes up first, because ShowModal returns only after the box has closed.
    Zaslona->Show();
    int wynik = mrNone;
    try {
        wynik = Okno->ShowModal();
    } catch (...) {
        // Without this an exception from the modal loop would leave the main window dimmed until
        // this object is destroyed.
        Zaslona->Close();
        throw;
    }
    Zaslona->Close();
    return wynik;
}
