#include "report/repengine/attachment_form.h"

#include "funkcje/translation.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/menus.h"
#include "platform/vdx/vdxcontrols.h"

#include <QApplication>
#include <QStyle>

#include <memory>

namespace {

QString T(const char *klucz)
{
    return PobierzTekstZasobu(QString::fromLatin1(klucz));
}

} // namespace

Tcrystal_attachment_form::Tcrystal_attachment_form(TComponent *Owner)
    : TForm(Owner)
{
    SetName(QStringLiteral("crystal_attachment_form"));
    SetBorderIcons(TBorderIcons { biSystemMenu });
    SetPosition(poMainFormCenter);
    Constraints()->SetMinWidth(454);
    Constraints()->SetMinHeight(191);
    SetClientWidth(446);
    SetClientHeight(157);

    pm_zaznacz = new TPopupMenu(this);
    pm_zaznacz->SetName(QStringLiteral("pm_zaznacz"));
    Zaznaczwszystkie1 = new TMenuItem(this);
    Zaznaczwszystkie1->SetName(QStringLiteral("Zaznaczwszystkie1"));
    Zaznaczwszystkie1->OnClick = [this](TObject *s) { Zaznaczwszystkie1Click(s); };
    pm_zaznacz->Items()->Add(Zaznaczwszystkie1);
    Odznaczwszystkie1 = new TMenuItem(this);
    Odznaczwszystkie1->SetName(QStringLiteral("Odznaczwszystkie1"));
    Odznaczwszystkie1->OnClick = [this](TObject *s) { Odznaczwszystkie1Click(s); };
    pm_zaznacz->Items()->Add(Odznaczwszystkie1);

    Panel1 = new TPanel(this);
    Panel1->SetName(QStringLiteral("Panel1"));
    Panel1->SetParent(this);
    Panel1->SetHeight(41);
    Panel1->SetAlign(alBottom);
    Panel1->SetBevelOuter(bvNone);
    Panel1->SetCaption(QString());

    b_ok = new TButton(this);
    b_ok->SetName(QStringLiteral("b_ok"));
    b_ok->SetParent(Panel1);
    b_ok->SetBounds(0, 8, 75, 25);
    b_ok->SetModalResult(mrOk);
    b_ok->SetDefault(true);
    b_cancel = new TButton(this);
    b_cancel->SetName(QStringLiteral("b_cancel"));
    b_cancel->SetParent(Panel1);
    b_cancel->SetBounds(0, 8, 75, 25);
    b_cancel->SetModalResult(mrCancel);
    b_cancel->SetCancel(true);

    lv_attachment = new TVDXCheckListBox(this);
    lv_attachment->SetName(QStringLiteral("lv_attachment"));
    lv_attachment->SetParent(this);
    lv_attachment->SetAlign(alClient);
    lv_attachment->SetPopupMenu(pm_zaznacz);
    lv_attachment->OnClickCheck = [this](TObject *s) { lv_attachmentClickCheck(s); };

    SetCaption(T("Resstrings_IDS_cr_lista_zalacznikow"));
    b_ok->SetCaption(T("Resstrings_IDS_Dalej"));
    b_cancel->SetCaption(T("Resstrings_IDS_anuluj"));
    Zaznaczwszystkie1->SetCaption(T("Resstrings_IDS_Quintor__discedit_unit__Zaznaczwszystkie1"));
    Odznaczwszystkie1->SetCaption(
        T("Resstrings_IDS_Quintor__disceditgraf_unit__Odznaczwszystkie1"));

    lv_attachment->Items()->Clear();
    OnResize = [this](TObject *s) { FormResize(s); };
    FormResize(this);
}

Tcrystal_attachment_form::~Tcrystal_attachment_form() = default;

void Tcrystal_attachment_form::FormResize(TObject *)
{
    const int odstep = 20;
    const int lewa = (Panel1->Width() - b_ok->Width() - b_cancel->Width() - odstep) / 2;
    b_ok->SetLeft(lewa);
    b_cancel->SetLeft(lewa + b_ok->Width() + odstep);
}

void Tcrystal_attachment_form::UstawPliki(const QStringList &pliki)
{
    lv_attachment->Items()->Clear();
    for (int i = 0; i < pliki.size(); ++i) {
        lv_attachment->Items()->Add(ExtractFileName(pliki[i]));
        lv_attachment->SetChecked(i, true);
    }
    if (!pliki.isEmpty())
        lv_attachment->SetItemEnabled(0, false); // the report itself always goes
}

bool Tcrystal_attachment_form::Zaznaczony(int i) const
{
    return lv_attachment->Checked(i);
}

void Tcrystal_attachment_form::lv_attachmentClickCheck(TObject *)
{
    if (lv_attachment->Items()->Count() > 0 && !lv_attachment->Checked(0))
        lv_attachment->SetChecked(0, true);
}

void Tcrystal_attachment_form::UstawWszystkie(bool zaznacz)
{
    for (int i = 1; i < lv_attachment->Items()->Count(); ++i)
        lv_attachment->SetChecked(i, zaznacz);
}

void Tcrystal_attachment_form::Zaznaczwszystkie1Click(TObject *)
{
    UstawWszystkie(true);
}

void Tcrystal_attachment_form::Odznaczwszystkie1Click(TObject *)
{
    UstawWszystkie(false);
}

bool WybierzZalaczniki(QStringList &pliki)
{
    if (pliki.size() <= 1)
        return true;
    std::unique_ptr<Tcrystal_attachment_form, void (*)(Tcrystal_attachment_form *)> okno(
        vcl::Create<Tcrystal_attachment_form>(Application),
        [](Tcrystal_attachment_form *f) { vcl::Free(f); });
    okno->UstawPliki(pliki);
    if (okno->ShowModal() != mrOk)
        return false;
    for (int i = pliki.size() - 1; i >= 0; --i)
        if (!okno->Zaznaczony(i))
            pliki.removeAt(i);
    return true;
}
