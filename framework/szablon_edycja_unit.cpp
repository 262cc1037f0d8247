#include "framework/szablon_edycja_unit.h"

#include "funkcje/database.h"
#include "funkcje/host_settings.h"
#include "funkcje/logs.h"
#include "funkcje/translation.h"

#include "platform/ado/adodb.h"
#include "platform/vcl/comctrls.h"

#include <memory>

namespace {

bool Ustawienie(const QString &nazwa)
{
    return PobierzZmienna(nazwa, QStringLiteral("ALL")).toBool();
}

// A one-off query on the host connection.
std::unique_ptr<TADOQuery> Zapytanie(const QString &sql)
{
    auto q = std::make_unique<TADOQuery>(nullptr);
    q->SetConnection(PobierzBaze());
    q->SetParamCheck(false);
    q->SQL()->SetText(sql);
    return q;
}

} // namespace

Tszablon_edycja_form::Tszablon_edycja_form(TComponent *Owner, const QString &nazwaModulu,
                                           const QString &kluczNowy, const QString &kluczEdycja)
    : TForm(Owner), nazwaModulu_(nazwaModulu)
{
    SetClientWidth(894);
    SetClientHeight(471);
    SetBorderStyle(bsSingle);
    SetPosition(poMainFormCenter);
    Font()->SetName(QStringLiteral("Segoe UI"));
    Font()->SetSize(8);
    OnShow = [this](TObject *s) { FormShow(s); };
    OnClose = [this](TObject *s, TCloseAction &a) { FormClose(s, a); };
    TytulNowy = PobierzTekstZasobu(kluczNowy);
    TytulEdycja = PobierzTekstZasobu(kluczEdycja);
    try {
        TlumaczFormatke(nazwaModulu_, this);
    } catch (...) {
        ZapiszDebugLog(QStringLiteral("szablon_edycja_unit.cpp"),
                       QStringLiteral("Tszablon_edycja_form::Tszablon_edycja_form"), __LINE__,
                       QStringLiteral("Inicjalizacja języka"));
    }
}

Tszablon_edycja_form::~Tszablon_edycja_form() = default;

int Tszablon_edycja_form::Pokaz(TDataSet *lista, int tryb, bool edytowalne)
{
    tryb_ = tryb;
    edytowalne_ = edytowalne;
    lista_ = lista;
    // The record is the owner dataset's row now: the window may show after the list moved on.
    if (tryb_ != trNowy && lista_ && lista_->Active())
        if (TField *pole = lista_->FindField(QStringLiteral("id")))
            id_ = pole->AsInteger();
    TWinControl *rodzic = Parent();
    const bool osadzone = rodzic && (rodzic->InheritsFrom(QStringLiteral("TForm"))
                                     || rodzic->InheritsFrom(QStringLiteral("TTabSheet")));
    if (!osadzone) {
        if (!lista_)
            return mrCancel;
        return ShowModal();
    }
    SetPosition(poDesigned);
    SetLeft(0);
    SetTop(0);
    SetBorderStyle(bsNone);
    SetAlign(alClient);
    Show();
    return mrCancel;
}

void Tszablon_edycja_form::FormShow(TObject *)
{
    if (pominPokaz_)
        return;
    Przygotuj();
}

void Tszablon_edycja_form::Przygotuj()
{
    try {
        switch (tryb_) {
        case trKopia:
            Wypelnij_Pola();
            SetCaption(PobierzTekstZasobu(
                               QStringLiteral("Resstrings_IDS_miasto__ramka_lista_fr__pKopiowanie"))
                       + QStringLiteral(" - ")
                       + PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Nowy")));
            break;
        case trEdycja:
            Wypelnij_Pola();
            SetCaption(TytulEdycja);
            break;
        default:
            id_ = 0;
            SetCaption(TytulNowy);
            break;
        }
        if (TWinControl *rodzic = Parent(); rodzic && tryb_ == trNowy)
            rodzic->SetCaption(Caption());
    } catch (...) {
        // The window shows what was filled so far.
    }
    Ustaw_Tytul();
}

bool Tszablon_edycja_form::Wypelnij_Pola()
{
    try {
        if (!Ustawienie(QStringLiteral("cb_run_session")))
            return true;
        const QString warunek = QStringLiteral(" where id_u = ") + QString::number(PobierzIdu())
                + QStringLiteral(" and nazwa_dll = '") + nazwaModulu_ + QStringLiteral("' and id_ = ")
                + QString::number(id_);
        auto q = Zapytanie(QStringLiteral("select top 1 id_sesji from sesja") + warunek);
        OtworzDataSet(q.get(), false);
        const bool jest = q->Active() && !q->IsEmpty();
        q->Close();
        if (!jest) {
            auto wstaw = Zapytanie(QStringLiteral("insert into sesja values ('") + nazwaModulu_
                                   + QStringLiteral("', ") + QString::number(id_)
                                   + QStringLiteral(", ") + QString::number(PobierzIdu())
                                   + QStringLiteral(")"));
            WykonajZapytanie(wstaw.get(), false);
        }
        return true;
    } catch (...) {
        ZapiszDebugLog(QStringLiteral("szablon_edycja_unit.cpp"),
                       QStringLiteral("Tszablon_edycja_form::Wypelnij_Pola"), __LINE__,
                       QStringLiteral("CATCH"));
        return false;
    }
}

void Tszablon_edycja_form::Ustaw_Tytul()
{
    if (TWinControl *rodzic = Parent(); rodzic && rodzic->InheritsFrom(QStringLiteral("TForm")))
        rodzic->SetCaption(Caption());
}

void Tszablon_edycja_form::FormClose(TObject *, TCloseAction &)
{
    Application->ProcessMessages();
    if (auto *zakladka = qobject_cast<TTabSheet *>(Parent())) {
        pominPokaz_ = true;
        OnShow = nullptr;
        SetParent(nullptr);
        TPageControl *strony = zakladka->PageControl();
        zakladka->SetPageControl(nullptr);
        if (strony && strony->PageCount() > 0)
            strony->SetActivePageIndex(0);
    } else if (Parent() && Parent()->InheritsFrom(QStringLiteral("TForm"))) {
        pominPokaz_ = true;
        OnShow = nullptr;
    }
    try {
        if (Ustawienie(QStringLiteral("cb_run_session"))
            && !(Ustawienie(QStringLiteral("cb_save_session_closing"))
                 && Ustawienie(QStringLiteral("cb_save_session")))) {
            auto q = Zapytanie(QStringLiteral("delete from sesja where id_u = ")
                               + QString::number(PobierzIdu())
                               + QStringLiteral(" and nazwa_dll = '") + nazwaModulu_
                               + QStringLiteral("' and id_ = ") + QString::number(id_));
            WykonajZapytanie(q.get(), false);
        }
    } catch (...) {
        // Closing goes on whatever the bookkeeping does.
    }
}
