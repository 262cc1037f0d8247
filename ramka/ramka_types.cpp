#include "ramka/ramka_types.h"

#include "funkcje/text_utils.h"
#include "funkcje/translation.h"

#include "platform/rtl/sysutils.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/listview.h"
#include "platform/vdx/vdxadodataset.h"
#include "platform/vdx/vdxdbgrid.h"
#include "platform/vdx/vdxedits.h"
#include "platform/vdx/virtualtrees.h"

#include <QKeyEvent>
#include <algorithm>
#include <cstdio>
#include <string_view>
#include <tuple>
#include <unordered_map>

namespace {

// The hourglass while the rows are walked.
class HourGlass
{
public:
    HourGlass() : before_(Screen->Cursor()) { Screen->SetCursor(crHourGlass); }
    ~HourGlass() { Screen->SetCursor(before_); }

private:
    TCursor before_;
};

// Walks the dataset without telling its controls or its scroll handlers, and puts them back
// however the walk ends.
class QuietWalk
{
public:
    explicit QuietWalk(TDataSet *zbior)
        : zbior_(zbior), before_(zbior->BeforeScroll), after_(zbior->AfterScroll)
    {
        zbior_->DisableControls();
        zbior_->BeforeScroll = nullptr;
        zbior_->AfterScroll = nullptr;
    }
    ~QuietWalk()
    {
        zbior_->BeforeScroll = before_;
        zbior_->AfterScroll = after_;
        zbior_->EnableControls();
    }

private:
    TDataSet *zbior_;
    TDataSet::TDataSetNotifyEvent before_, after_;
};

// Numbers the distinct stored values of a column as they are met: the same storage class and
// value, or the same bytes.
class ZnaneWartosci
{
public:
    // The value's number, and whether it is met for the first time.
    std::pair<int, bool> numer(const ado::RowStore &wiersze, int kolumna, int wiersz)
    {
        switch (wiersze.type(kolumna, wiersz)) {
        case ado::CellType::Null:
            if (pusta_ >= 0)
                return {pusta_, false};
            pusta_ = nastepny_++;
            return {pusta_, true};
        case ado::CellType::Integer:
            return wstaw(calkowite_, wiersze.integer(kolumna, wiersz));
        case ado::CellType::Real:
            return wstaw(rzeczywiste_, wiersze.integer(kolumna, wiersz)); // the real's bits
        case ado::CellType::Text:
        case ado::CellType::Blob: {
            const QByteArrayView b = wiersze.bytes(kolumna, wiersz);
            auto &teksty = wiersze.type(kolumna, wiersz) == ado::CellType::Text ? teksty_ : bloby_;
            return wstaw(teksty, std::string_view(b.data(), size_t(b.size())));
        }
        }
        return {-1, true};
    }

private:
    template <typename Mapa, typename Klucz>
    std::pair<int, bool> wstaw(Mapa &mapa, const Klucz &klucz)
    {
        const auto [it, nowa] = mapa.try_emplace(klucz, nastepny_);
        if (nowa)
            ++nastepny_;
        return {it->second, nowa};
    }

    int nastepny_ = 0;
    int pusta_ = -1;
    std::unordered_map<int64_t, int> calkowite_, rzeczywiste_;
    std::unordered_map<std::string_view, int> teksty_, bloby_;
};

constexpr unsigned WM_LBUTTONUP_ = 0x0202;

bool isEscape(uint16_t key)
{
    return key == 27 || key == Qt::Key_Escape;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TComboFiltr

TComboFiltr::TComboFiltr(const QString &pole, TFieldType typ, TWinControl *siatka,
                         const QString &tekstTak, const QString &tekstNie, bool zamianaNumeru,
                         TFilterCollector *kolektor)
    : pole_(pole), typ_(typ), siatka_(siatka), tekstTak_(tekstTak), tekstNie_(tekstNie),
      zamianaNumeru_(zamianaNumeru), kolektor_(kolektor)
{
    napisPusty_ = QLatin1Char('(') + PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Puste"))
            + QLatin1Char(')');
    napisOdznacz_ = QLatin1Char('(')
            + PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Odznacz_wszystko")) + QLatin1Char(')');
    napisZaznacz_ = QLatin1Char('(')
            + PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Zaznacz_wszystko")) + QLatin1Char(')');
}

TComboFiltr::~TComboFiltr()
{
    WyczyscWartosci();
    // A filter dropped while its frame lives (a layout reset) takes its pop-up along, so that no
    // control is left calling into it.
    if (panel_)
        vcl::Free(panel_.data());
}

bool TComboFiltr::CzyPokazany() const
{
    return panel_ && panel_->Visible();
}

void TComboFiltr::Pokaz(bool pokaz)
{
    if (!panel_)
        return;
    panel_->SetVisible(pokaz);
    if (pokaz) {
        panel_->BringToFront();
        if (lista_->CanFocus())
            lista_->SetFocus();
    }
}

void TComboFiltr::UstawAktywny(bool aktywny)
{
    aktywny_ = aktywny;
    if (!aktywny) {
        indeks_.clear();
        WyczyscWartosci();
    }
}

void TComboFiltr::UstawWidocznoscWartosci(bool widoczne)
{
    for (item *i : wszystkie_) {
        if (!widoczne && i->inView)
            i->remembered = i->checked;
        i->inView = widoczne;
    }
}

void TComboFiltr::UstawZgodnoscZFraza(bool zgodne)
{
    for (item *i : wszystkie_)
        i->matchesPhrase = zgodne;
}

void TComboFiltr::ZatwierdzZaznaczenie()
{
    for (item *i : pokazane_) {
        i->accepted = i->checked;
        i->remembered = i->checked;
    }
}

void TComboFiltr::ZapamietajZaznaczenie()
{
    for (item *i : pokazane_)
        i->checked = i->accepted;
    if (!pokazane_.empty()) {
        int liczba = 0;
        for (size_t k = 1; k < pokazane_.size(); ++k)
            liczba += pokazane_[k]->checked;
        ustawPozycjeWszystkie(liczba);
    }
    if (panel_)
        lista_->Invalidate();
}

void TComboFiltr::WyczyscWartosci()
{
    for (item *i : wszystkie_)
        delete i;
    delete wszystkieWartosci_;
    wszystkieWartosci_ = nullptr;
    wszystkie_.clear();
    pokazane_.clear();
    trafienia_.clear();
    wgZakladki_.clear();
    if (panel_)
        lista_->Items()->SetCount(0);
}

int TComboFiltr::LiczbaZaznaczonych() const
{
    return int(std::count_if(wszystkie_.begin(), wszystkie_.end(),
                             [](const item *i) { return i->checked; }));
}

TComboFiltr::item *TComboFiltr::PozycjaWiersza(const TBookmark &zakladka) const
{
    if (zakladka.row < 0 || size_t(zakladka.row) >= wgZakladki_.size())
        return nullptr;
    return wgZakladki_[size_t(zakladka.row)];
}

// ---- loading

void TComboFiltr::WczytajWartosci(TVDXADODataSet *zbior, IRamka *ramka, TCustomImageList *obrazki)
{
    HourGlass klepsydra;
    if (!panel_)
        budujPopup(ramka, obrazki);
    else
        panelSzukania_->SetVisible(false);
    if (stan_ == 1) {
        czytajZbior(zbior);
        odswiezListeWartosci();
    } else if (stan_ == 2) {
        odswiezListeWartosci();
    }
    stan_ = 0;
    szukaj_->SetText(QString());
}

void TComboFiltr::czytajZbior(TVDXADODataSet *zbior)
{
    field_ = zbior->FindField(pole_);
    indeks_.clear();
    if (!field_ || !zbior->Active())
        return;
    QuietWalk cicho(zbior);
    const TBookmark powrot = zbior->GetBookmark();
    const bool daty = field_->DataType() == ftDate || field_->DataType() == ftDateTime;
    // Each distinct stored value is turned into its text once, on the first row that holds it;
    // the rows after it go straight to its entry. A field the store does not hold is read at
    // every row.
    const int kolumna = field_->StoreColumn();
    ZnaneWartosci znane;
    std::vector<std::pair<TComboFiltrPozycja *, TDateTime>> wpisy;
    auto przejdz = [&](bool widoczna, bool zZakladkami) {
        const int liczba = zbior->RecordCount();
        for (int pozycja = 1; pozycja <= liczba; ++pozycja) {
            const TBookmark zakladka = zbior->BookmarkAt(pozycja);
            const auto [numer, nowa] = kolumna < 0 ? std::pair{-1, true}
                                                   : znane.numer(zbior->Rows(), kolumna, zakladka.row);
            TComboFiltrPozycja *p;
            TDateTime data;
            if (nowa) {
                zbior->SetRecNo(pozycja);
                data = daty ? field_->AsDateTime() : TDateTime();
                p = &wpis(field_->DisplayText());
                if (numer >= 0)
                    wpisy.emplace_back(p, data);
            } else {
                std::tie(p, data) = wpisy[size_t(numer)];
            }
            p->inView = widoczna;
            if (!kolumnaCheckBox_)
                p->date = data;
            if (zZakladkami)
                p->bookmarks.push_back(zakladka);
        }
    };
    if (zbior->Filtered() || zbior->FilteredByBookmarks()) {
        // Every loaded row names its value; the visible ones also say which values are in view.
        const bool filtr = zbior->Filtered();
        const bool zakladki = zbior->FilteredByBookmarks();
        zbior->SetFilteredByBookmarks(false);
        zbior->SetFiltered(false);
        przejdz(false, true);
        zbior->SetFiltered(filtr);
        zbior->SetFilteredByBookmarks(zakladki);
        przejdz(true, false);
    } else {
        przejdz(true, true);
    }
    if (zbior->BookmarkValid(powrot))
        zbior->GotoBookmark(powrot);
}

TComboFiltr::TComboFiltrPozycja &TComboFiltr::wpis(const QString &tekst)
{
    if (!kolumnaCheckBox_)
        return indeks_[tekst];
    const bool nie = AnsiLowerCase(tekst) == QLatin1String("false") || tekst == QLatin1String("0")
            || tekst.isEmpty();
    return indeks_[nie ? tekstNie_ : tekstTak_];
}

void TComboFiltr::odswiezListeWartosci()
{
    if (stan_ == 1) {
        WyczyscWartosci();
        TVDXADODataSet *zbior = kolektor_ ? kolektor_->DataSet() : nullptr;
        wgZakladki_.assign(zbior ? size_t(zbior->Rows().rowCount()) : 0, nullptr);
        const bool pamiec = !zapamietane_.empty();
        for (const auto &[tekst, pozycja] : indeks_) {
            auto *i = new item;
            i->text = tekst;
            i->shown = pozycja.inView;
            i->inView = pozycja.inView;
            i->checked = i->accepted = !pamiec;
            i->date = pozycja.date;
            if (auto z = zapamietane_.find(tekst); z != zapamietane_.end()) {
                i->checked = i->accepted = i->remembered = z->second;
                zapamietane_.erase(z);
            }
            wszystkie_.push_back(i);
            if (i->shown)
                pokazane_.push_back(i);
            for (const TBookmark &b : pozycja.bookmarks)
                if (b.row >= 0 && size_t(b.row) < wgZakladki_.size())
                    wgZakladki_[size_t(b.row)] = i;
        }
        // Values chosen before a reopen that no row holds any more stay on, greyed.
        for (const auto &[tekst, zaznaczona] : zapamietane_) {
            if (!zaznaczona)
                continue;
            auto *i = new item;
            i->text = tekst;
            i->present = false;
            wszystkie_.push_back(i);
            pokazane_.push_back(i);
        }
        zapamietane_.clear();
    } else {
        pokazane_.clear();
        for (item *i : wszystkie_) {
            i->shown = i->inView && i->matchesPhrase;
            if (i->shown)
                pokazane_.push_back(i);
        }
    }
    sortujPokazane();
    delete wszystkieWartosci_;
    wszystkieWartosci_ = new item;
    pokazane_.push_front(wszystkieWartosci_);
    int liczba = 0;
    for (size_t k = 1; k < pokazane_.size(); ++k)
        liczba += pokazane_[k]->checked;
    ustawPozycjeWszystkie(liczba);
    trafienia_.clear();
    if (panel_) {
        lista_->Items()->SetCount(int(pokazane_.size()));
        lista_->SetSelected(nullptr);
        lista_->Invalidate();
    }
}

void TComboFiltr::sortujPokazane()
{
    if (typ_ == ftDate || typ_ == ftDateTime) {
        std::sort(pokazane_.begin(), pokazane_.end(),
                  [](const item *a, const item *b) { return a->date.Val < b->date.Val; });
        return;
    }
    // Numbers "number/year" sort by the year first.
    auto klucz = [this](const item *i) {
        QString t = AnsiUpperCase(i->text);
        if (zamianaNumeru_) {
            int numer = 0, rok = 0;
            if (std::sscanf(t.toLatin1().constData(), "%d/%d", &numer, &rok) == 2)
                t = QString::number(rok) + QLatin1Char('/') + QString::number(numer);
        }
        return t;
    };
    std::vector<std::pair<QString, item *>> klucze;
    klucze.reserve(pokazane_.size());
    for (item *i : pokazane_)
        klucze.emplace_back(klucz(i), i);
    std::sort(klucze.begin(), klucze.end(), [](const auto &a, const auto &b) {
        return MniejszyNaturalnie(a.first, b.first);
    });
    for (size_t k = 0; k < klucze.size(); ++k)
        pokazane_[k] = klucze[k].second;
}

void TComboFiltr::ustawPozycjeWszystkie(int liczba)
{
    if (pokazane_.empty() || !wszystkieWartosci_)
        return;
    item *w = wszystkieWartosci_;
    if (liczba == int(pokazane_.size()) - 1) {
        w->checked = true;
        w->partial = false;
        w->text = napisOdznacz_;
    } else if (liczba == 0) {
        w->checked = false;
        w->partial = false;
        w->text = napisZaznacz_;
    } else {
        w->checked = false;
        w->partial = true;
        w->text = napisZaznacz_;
    }
}

// ---- the pop-up

void TComboFiltr::budujPopup(IRamka *ramka, TCustomImageList *obrazki)
{
    panel_ = new TPanel(nullptr);
    panel_->SetVisible(false);
    panel_->SetParent(ramka->Kontrolka());
    panel_->SetParentBackground(false);
    panel_->SetBevelOuter(bvNone);
    panel_->SetCaption(QString());

    panelDolny_ = new TPanel(nullptr);
    panelDolny_->SetParent(panel_);
    panelDolny_->SetBevelOuter(bvNone);
    panelDolny_->SetCaption(QString());
    ok_ = new TButton(nullptr);
    ok_->SetParent(panelDolny_);
    ok_->SetCaption(PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_ListaPOk")));
    ok_->SetTop(0);
    anuluj_ = new TButton(nullptr);
    anuluj_->SetParent(panelDolny_);
    anuluj_->SetCaption(PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_anuluj")));
    anuluj_->SetTop(0);
    panelDolny_->SetHeight(ok_->Height());
    panelDolny_->SetAlign(alBottom);

    panelSzukania_ = new TPanel(nullptr);
    panelSzukania_->SetVisible(false);
    panelSzukania_->SetParent(panel_);
    panelSzukania_->SetBevelOuter(bvNone);
    panelSzukania_->SetCaption(QString());
    szukaj_ = new TVDXEdit(nullptr);
    szukaj_->SetParent(panelSzukania_);
    szukaj_->Font()->SetSize(8);
    szukaj_->SetAlign(alTop);
    panelSzukania_->SetHeight(szukaj_->Height());
    panelSzukania_->SetAlign(alTop);

    lista_ = new TListView(nullptr);
    lista_->SetParent(panel_);
    lista_->SetReadOnly(true);
    lista_->SetViewStyle(vsReport);
    lista_->Columns()->Add()->SetAutoSize(true);
    lista_->SetShowColumnHeaders(false);
    lista_->Font()->SetSize(8);
    lista_->SetSmallImages(obrazki);
    lista_->SetOwnerData(true);
    lista_->SetDoubleBuffered(true);
    lista_->SetAlign(alClient);

    lista_->OnData = [this](TObject *, TListItem *pozycja) { listaData(pozycja); };
    lista_->OnCustomDrawItem = [this](TListView *, TListItem *pozycja, TCustomDrawState,
                                      bool &domyslnie) { listaRysuj(pozycja, domyslnie); };
    lista_->OnMouseUp = [this](TObject *, TMouseButton b, TShiftState s, int x, int y) {
        listaMouseUp(b, s, x, y);
    };
    // Typing into the value list starts a new search with the typed key.
    lista_->OnKeyPress = [this](TObject *, QChar &znak) {
        if (!znak.isPrint())
            return;
        szukaj_->SetText(QString());
        szukaj_->SetText(QString(znak));
        szukaj_->SetSelStart(1);
        znak = QChar();
    };
    lista_->OnKeyUp = [this](TObject *, uint16_t &, TShiftState) {
        if (szukaj_->Text().isEmpty())
            return;
        panelSzukania_->SetVisible(true);
        if (szukaj_->CanFocus())
            szukaj_->SetFocus();
        dopasujRozmiar();
    };
    szukaj_->OnKeyDown = [this](TObject *, uint16_t &klawisz, TShiftState) {
        if (isEscape(klawisz))
            szukaj_->SetText(QString());
    };
    szukaj_->OnChange = [this](TObject *) { szukajZmiana(); };
    ok_->OnMouseUp = [this](TObject *s, TMouseButton b, TShiftState sh, int x, int y) {
        okMouseUp(s, b, sh, x, y);
    };
    anuluj_->OnMouseUp = [this](TObject *, TMouseButton, TShiftState, int, int) {
        anulujMouseUp();
    };
    // A resize of the frame closes open pop-ups by sending their Cancel a left-button release.
    anuluj_->WindowProc = [this, poprzednia = anuluj_->WindowProc](TMessage &m) {
        if (m.Msg == WM_LBUTTONUP_)
            anulujMouseUp();
        else
            poprzednia(m);
    };
}

bool TComboFiltr::wyszukiwanie() const
{
    return panelSzukania_ && panelSzukania_->Visible();
}

const std::deque<TComboFiltr::item *> &TComboFiltr::listaWUzyciu() const
{
    return wyszukiwanie() ? trafienia_ : pokazane_;
}

void TComboFiltr::listaData(TListItem *pozycja)
{
    const std::deque<item *> &l = listaWUzyciu();
    if (l.empty() || pozycja->Index() >= int(l.size()))
        return;
    item *i = l[size_t(pozycja->Index())];
    pozycja->Data = i;
    pozycja->Caption = i->text.isEmpty() ? napisPusty_ : i->text;
    pozycja->ImageIndex = i->partial ? 2 : (i->checked ? 1 : 0);
}

void TComboFiltr::listaRysuj(TListItem *pozycja, bool &)
{
    const auto *i = static_cast<const item *>(pozycja->Data);
    lista_->Canvas()->Font()->SetColor(!i || i->present ? clBlack : clGray);
}

void TComboFiltr::listaMouseUp(TMouseButton, TShiftState, int x, int y)
{
    TListItem *wiersz = lista_->GetItemAt(x, y);
    if (!wiersz || !wiersz->Data)
        return;
    auto *i = static_cast<item *>(wiersz->Data);
    if (i->present) {
        i->checked = !i->checked;
        // The all-values entry sets every present value, also those other filters hide.
        if (wiersz->Index() == 0 && !wyszukiwanie())
            for (item *w : wszystkie_)
                if (w->present)
                    w->checked = i->checked;
        poKliknieciuWartosci();
    }
    lista_->Invalidate();
}

void TComboFiltr::KliknijWiersz(int wiersz)
{
    if (!panel_)
        return;
    const int wysokosc = lista_->RowHeight();
    listaMouseUp(mbLeft, TShiftState(), 5, (wiersz - lista_->TopIndex()) * wysokosc + wysokosc / 2);
}

void TComboFiltr::poKliknieciuWartosci()
{
    int liczba = 0;
    for (size_t k = 1; k < pokazane_.size(); ++k)
        liczba += pokazane_[k]->checked;
    ok_->SetEnabled(liczba > 0);
    ustawPozycjeWszystkie(liczba);
    lista_->Invalidate();
}

void TComboFiltr::szukajZmiana()
{
    const QString fraza = AnsiLowerCase(szukaj_->Text());
    trafienia_.clear();
    if (fraza.isEmpty()) {
        panelSzukania_->SetVisible(false);
        if (CzyPokazany() && lista_->CanFocus())
            lista_->SetFocus();
        lista_->Items()->SetCount(int(pokazane_.size()));
    } else {
        for (size_t k = 1; k < pokazane_.size(); ++k)
            if (AnsiLowerCase(pokazane_[k]->text).startsWith(fraza))
                trafienia_.push_back(pokazane_[k]);
        lista_->Items()->SetCount(int(trafienia_.size()));
    }
    lista_->SetSelected(nullptr);
    lista_->Invalidate();
    dopasujRozmiar();
}

void TComboFiltr::okMouseUp(TObject *, TMouseButton przycisk, TShiftState shift, int x, int y)
{
    if (!ok_->Enabled())
        return;
    Pokaz(false);
    ZatwierdzZaznaczenie();
    if (OnOK)
        OnOK(lista_, przycisk, shift, x, y);
}

void TComboFiltr::anulujMouseUp()
{
    ZapamietajZaznaczenie();
    Pokaz(false);
}

int TComboFiltr::wysokoscNaglowka() const
{
    if (auto *wirtualna = qobject_cast<TVDXVirtualDBGrid *>(siatka_))
        return wirtualna->Header()->Height();
    return WysokoscNaglowka ? WysokoscNaglowka() : 24;
}

void TComboFiltr::UstawPolozenie(int x)
{
    if (!panel_)
        return;
    const int naglowek = wysokoscNaglowka();
    const int gora = siatka_ ? siatka_->Top() : 0;
    const int szerokoscSiatki = siatka_ ? siatka_->Width() : panel_->Parent()->Width();
    panel_->SetTop(gora + naglowek - 3);
    panel_->SetLeft(x + 129 > szerokoscSiatki ? x - 150 : x - 21);
    dopasujRozmiar();
    const int pol = panel_->Width() / 2;
    ok_->SetLeft(0);
    ok_->SetWidth(pol);
    ok_->SetEnabled(false);
    anuluj_->SetLeft(ok_->Width());
    anuluj_->SetWidth(pol);
}

void TComboFiltr::dopasujRozmiar()
{
    if (!panel_)
        return;
    lista_->Scroll(-lista_->Width() * 4, 0);
    const std::deque<item *> &l = listaWUzyciu();
    TCanvas *c = lista_->Canvas();
    c->SetFont(lista_->Font());
    int w = 0;
    for (const item *i : l)
        w = std::max(w, c->TextWidth(i->text.isEmpty() ? napisPusty_ : i->text));
    w += 40;
    TListColumn *kolumna = lista_->Columns()->Items(0);
    kolumna->SetAutoSize(false);
    const int szerokoscSiatki = siatka_ ? siatka_->Width() : panel_->Parent()->Width();
    const int wysokoscSiatki = siatka_ ? siatka_->Height() : panel_->Parent()->Height();
    if (!wyszukiwanie()) {
        const int szer = (l.size() > size_t(MaksWierszy) ? 20 : 0) + lista_->Margins()->Left()
                + lista_->Margins()->Right() + w;
        panel_->SetWidth(std::clamp(szer, 150, 300));
    }
    kolumna->SetWidth(w);
    if (panel_->Left() + panel_->Width() > szerokoscSiatki) {
        const int lewa = szerokoscSiatki - panel_->Width() - 35;
        if (lewa > 0)
            panel_->SetLeft(lewa);
    }
    const int wiersz = l.empty() ? 17 : lista_->RowHeight();
    const int szukanie = wyszukiwanie() ? panelSzukania_->Height() : 0;
    int wysokosc = (std::min(int(l.size()), MaksWierszy) + 1) * wiersz + 2 + panelDolny_->Height()
            + szukanie;
    if (wysokosc > wysokoscSiatki)
        wysokosc = wysokoscSiatki - panelDolny_->Height() - wiersz + szukanie;
    panel_->SetHeight(wysokosc);
}

// ---------------------------------------------------------------------------------------------
// TFilterCollector

TFilterCollector::TFilterCollector(TVDXADODataSet *zbior, TToolButton *usunfiltry, IRamka *ramka,
                                   TCustomImageList *obrazki)
    : zbior_(zbior), usunfiltry_(usunfiltry), ramka_(ramka), obrazki_(obrazki)
{
    UstawSzukanaFraze(QString());
}

TFilterCollector::~TFilterCollector()
{
    UsunFiltry();
}

void TFilterCollector::UsunFiltry()
{
    aktywne_.clear();
    for (TComboFiltr *f : filtry_)
        delete f;
    filtry_.clear();
}

bool TFilterCollector::CzyAktywny() const
{
    return std::any_of(filtry_.begin(), filtry_.end(),
                       [](const TComboFiltr *f) { return f && f->Aktywny(); });
}

void TFilterCollector::UstawSzukanaFraze(const QString &fraza)
{
    searchPhrase_ = AnsiLowerCase(fraza);
    for (TComboFiltr *f : filtry_) {
        if (!f)
            continue;
        if (f->Stan() == 0)
            f->UstawStan(f->Aktywny() ? 2 : 1);
        if (searchPhrase_.isEmpty() && f->Aktywny())
            f->UstawZgodnoscZFraza(true);
    }
}

int TFilterCollector::OstatniNumer() const
{
    int numer = 0;
    for (const TComboFiltr *f : filtry_)
        if (f)
            numer = std::max(numer, f->Numer());
    return numer;
}

TComboFiltr *TFilterCollector::OstatniFiltr() const
{
    const int numer = OstatniNumer();
    if (numer <= 0)
        return nullptr;
    for (TComboFiltr *f : filtry_)
        if (f && f->Numer() == numer)
            return f;
    return nullptr;
}

TComboFiltr *TFilterCollector::ZastosujFiltr(TObject *lista)
{
    if (!lista)
        return nullptr;
    TComboFiltr *filtr = nullptr;
    for (TComboFiltr *f : filtry_)
        if (f && f->Lista() == lista) {
            filtr = f;
            break;
        }
    if (!filtr)
        return nullptr;
    filtr->Panel()->SetVisible(false);
    const int liczba = filtr->LiczbaZaznaczonych();
    if (liczba > 0 && liczba < int(filtr->Wszystkie().size())) {
        if (!filtr->Aktywny()) {
            filtr->UstawAktywny(true);
            filtr->UstawNumer(OstatniNumer() + 1);
        } else {
            const int stary = filtr->Numer();
            const int ostatni = OstatniNumer();
            for (TComboFiltr *f : filtry_)
                if (f && f->Numer() > stary)
                    f->UstawNumer(f->Numer() - 1);
            filtr->UstawNumer(ostatni);
            // No filter stands above it any more: every value of its own is in view again, also
            // one it hides, so that ticking that value can switch it off.
            if (stary != ostatni) {
                filtr->UstawWidocznoscWartosci(true);
                if (filtr->Stan() == 0)
                    filtr->UstawStan(2);
            }
        }
        for (TComboFiltr *f : filtry_)
            if (f && f != filtr && f->Stan() == 0)
                f->UstawStan(f->Aktywny() ? 2 : 1);
    } else if (filtr->Aktywny()) {
        filtr->UstawAktywny(false);
        const int stary = filtr->Numer();
        filtr->UstawNumer(0);
        for (TComboFiltr *f : filtry_) {
            if (!f)
                continue;
            if (f->Stan() == 0)
                f->UstawStan(f->Aktywny() ? 2 : 1);
            if (f->Numer() > stary)
                f->UstawNumer(f->Numer() - 1);
        }
        if (TComboFiltr *ostatni = OstatniFiltr())
            ostatni->UstawWidocznoscWartosci(true);
        Filtruj();
    }
    return filtr;
}

bool TFilterCollector::czyWierszPasuje(const TBookmark &zakladka) const
{
    bool wszystkieZaznaczone = true;  // every value taken so far is checked
    bool wszystkiePokazane = true;    // ... and shown
    for (size_t k = 0; k < aktywne_.size(); ++k) {
        TComboFiltr::item *i = aktywne_[k]->PozycjaWiersza(zakladka);
        if (!i)
            return false;
        // A value comes back into view only through rows that pass every more recent filter.
        if (k > 0 && wszystkieZaznaczone && wszystkiePokazane) {
            i->inView = true;
            i->checked = i->remembered;
        }
        wszystkieZaznaczone = wszystkieZaznaczone && i->checked;
        wszystkiePokazane = wszystkiePokazane && i->shown;
    }
    return wszystkieZaznaczone;
}

void TFilterCollector::Filtruj()
{
    HourGlass klepsydra;
    if (!sortText_.isEmpty()) {
        try {
            zbior_->SetSort(sortText_);
        } catch (const EDatabaseError &) {
            // A sort the dataset cannot take is dropped, and the list shows unsorted.
            sortText_.clear();
            zbior_->SetSort(QString());
        }
    }
    if (usunfiltry_)
        usunfiltry_->SetEnabled(CzyAktywny());
    zbior_->SetFiltered(false);
    if (CzyWarunekFrazy()) {
        zbior_->SetFilter(warunekFrazy_);
        zbior_->SetFiltered(true);
    }
    if (!zajety_)
        przeladujFiltry();
    if (CzyAktywny()) {
        {
            QuietWalk cicho(zbior_);
            aktywne_.clear();
            const int ostatni = OstatniNumer();
            for (int n = ostatni; n >= 1; --n) {
                for (TComboFiltr *f : filtry_) {
                    if (!f || f->Numer() != n)
                        continue;
                    aktywne_.push_back(f);
                    f->field_ = zbior_->FindField(f->Pole());
                    if (n != ostatni) {
                        f->indeks_.clear();
                        f->UstawWidocznoscWartosci(false);
                    }
                    if (!searchPhrase_.isEmpty())
                        f->UstawZgodnoscZFraza(false);
                    break;
                }
            }
            zbior_->ClearBookmarks();
            const bool fraza = !searchPhrase_.isEmpty();
            int przeszly = 0;
            for (zbior_->First(); !zbior_->Eof(); zbior_->Next()) {
                const TBookmark zakladka = zbior_->GetBookmark();
                if (fraza)
                    for (TComboFiltr *f : aktywne_)
                        if (TComboFiltr::item *i = f->PozycjaWiersza(zakladka))
                            i->matchesPhrase = true;
                if (czyWierszPasuje(zakladka) && (!ramka_ || ramka_->CzyWierszPrzechodzi(zbior_)))
                    zbior_->AddBookmark(++przeszly);
            }
            // No passing row shows an empty list, never every row.
            zbior_->SetFilteredByBookmarks(true);
        }
        zbior_->First();
    } else {
        aktywne_.clear();
        zbior_->SetFilteredByBookmarks(false);
    }
    if (ramka_)
        ramka_->OdswiezSiatke();
}

void TFilterCollector::przeladujFiltry()
{
    struct Zajety
    {
        bool &flaga;
        explicit Zajety(bool &f) : flaga(f) { flaga = true; }
        ~Zajety() { flaga = false; }
    } zajety(zajety_);
    zbior_->SetFilteredByBookmarks(false);
    std::vector<TComboFiltr *> ponownie;
    for (TComboFiltr *f : aktywne_) {
        if (f->Stan() != 3)
            continue;
        ponownie.push_back(f);
        f->zapamietane_.clear();
        for (const TComboFiltr::item *i : f->Wszystkie())
            f->zapamietane_[i->text] = i->checked;
        f->UstawAktywny(false);
        f->UstawStan(1);
        f->UstawNumer(0);
    }
    for (TComboFiltr *f : ponownie) {
        f->WczytajWartosci(zbior_, ramka_, obrazki_);
        if (f->OnOK)
            f->OnOK(f->Lista(), mbLeft, TShiftState(), 0, 0);
    }
}

void TFilterCollector::WylaczFiltry()
{
    zbior_->SetFiltered(false);
    zbior_->SetFilter(QString());
    aktywne_.clear();
    for (TComboFiltr *f : filtry_) {
        if (!f)
            continue;
        f->Pokaz(false);
        f->UstawAktywny(false);
        f->UstawNumer(0);
        f->UstawStan(1);
    }
}
