#include "report/repengine/question_dialog.h"

#include "funkcje/translation.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/stdctrls.h"

#include <QApplication>
#include <QStyle>

namespace {

TButton *Przycisk(
    Tpytaj_form *okno, const char *nazwa, int lewa, int szerokosc, const QString &tekst, int wynik)
{
    auto *b = new TButton(okno);
    b->SetName(QString::fromLatin1(nazwa));
    b->SetParent(okno);
    b->SetBounds(lewa, 81, szerokosc, 22);
    b->SetCaption(tekst);
    b->SetModalResult(wynik);
    return b;
}

} // namespace

Tpytaj_form::Tpytaj_form(TComponent *Owner)
    : TForm(Owner)
{
    SetName(QStringLiteral("pytaj_form"));
    SetBorderStyle(bsSingle);
    SetBorderIcons(TBorderIcons { biSystemMenu });
    SetPosition(poMainFormCenter);
    SetCaption(QStringLiteral("Kolmar"));
    Font()->SetName(QStringLiteral("Segoe UI"));
    Font()->SetHeight(-11);
    SetClientWidth(379);
    SetClientHeight(112);

    Label1 = new TLabel(this);
    Label1->SetName(QStringLiteral("Label1"));
    Label1->SetParent(this);
    Label1->SetAutoSize(false);
    Label1->SetAlignment(taCenter);
    Label1->SetWordWrap(true);
    Label1->SetBounds(48, 8, 321, 67);

    Image1 = new TImage(this);
    Image1->SetName(QStringLiteral("Image1"));
    Image1->SetParent(this);
    Image1->SetBounds(9, 8, 33, 33);
    Image1->SetTransparent(true);
    {
        TBitmap obraz;
        obraz.SetImage(QApplication::style()
                           ->standardIcon(QStyle::SP_MessageBoxQuestion)
                           .pixmap(32, 32)
                           .toImage());
        Image1->Picture()->SetGraphic(&obraz);
    }

    tak = Przycisk(this, "tak", 8, 73, QStringLiteral("Tak"), mrYes);
    FlatButton1
        = Przycisk(this, "FlatButton1", 96, 97, QStringLiteral("Tak na wszystkie"), mrYesToAll);
    nie = Przycisk(this, "nie", 208, 73, QStringLiteral("Nie"), mrNo);
    anuluj = Przycisk(this, "anuluj", 296, 73, QStringLiteral("Anuluj"), mrCancel);

    cbNiePokazujPonownie = new TCheckBox(this);
    cbNiePokazujPonownie->SetName(QStringLiteral("cbNiePokazujPonownie"));
    cbNiePokazujPonownie->SetParent(this);
    cbNiePokazujPonownie->SetBounds(8, 109, 137, 17);
    cbNiePokazujPonownie->SetCaption(QStringLiteral("Nie pokazuj ponownie"));
    cbNiePokazujPonownie->SetVisible(false);
    cbNiePokazujPonownie->OnClick = [this](TObject *s) { cbNiePokazujPonownieClick(s); };

    // The answers in the user's language, as the question itself is.
    tak->SetCaption(PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_DrTygKBisTak")));
    FlatButton1->SetCaption(PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Tak_na_wszystkie")));
    nie->SetCaption(PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_DrTygKBisNie")));
    anuluj->SetVisible(true);
    anuluj->SetCaption(PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_anuluj")));
    anuluj->SetModalResult(mrCancel);
    FlatButton1->SetVisible(true);
    tak->SetLeft(8);
    FlatButton1->SetLeft(96);
    nie->SetLeft(208);
    anuluj->SetLeft(296);
}

Tpytaj_form::~Tpytaj_form() = default;

void Tpytaj_form::UkryjTakNaWszystkie()
{
    FlatButton1->SetVisible(false);
    tak->SetLeft(23);
    FlatButton1->SetLeft(96);
    // No sits halfway between Yes and the last button, measured from the last button's
    // current place.
    const double srodek = tak->Left() + tak->Width()
        + (anuluj->Left() - tak->Left() - tak->Width()) / 2.0 - nie->Width() / 2.0;
    nie->SetLeft(static_cast<int>(srodek));
    anuluj->SetLeft(281);
}

void Tpytaj_form::UstawPrzerwij()
{
    anuluj->SetCaption(PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Przerwij")));
    anuluj->SetModalResult(mrAbort);
}

void Tpytaj_form::cbNiePokazujPonownieClick(TObject *)
{
    nie->SetEnabled(!cbNiePokazujPonownie->Checked());
}
