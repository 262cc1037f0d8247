/*
 * Lets a list be narrowed by ticking values in column pop-ups. A TComboFiltr gathers the distinct
 * texts of one field and the ticks on them, and a TFilterCollector turns the ticks of its filters
 * into a set of bookmarked rows. WczytajWartosci fills the pop-up, OK commits the ticks and calls
 * OnOK, ZastosujFiltr switches and numbers the filter, and Filtruj walks the dataset. State 1 asks
 * for a new read, 2 for a rebuilt list from the values held, and 0 for nothing. Active filters are
 * numbered from 1, the most recently applied having the highest number and being judged first.
 */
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
    HourGlass()
        : m_before(Screen->Cursor())
    {
        // The earlier cursor is put back rather than a fixed one, so these objects can nest: when
        // Filtruj reloads a filter through WczytajWartosci, the inner one restores the hourglass
        // and the outer one the original cursor.
        Screen->SetCursor(crHourGlass);
    }
    ~HourGlass() { Screen->SetCursor(m_before); }

private:
    TCursor m_before;
};

// Walks the dataset without telling its controls or its scroll handlers, and puts them back
// however the walk ends.
class QuietWalk
{
public:
    // The handlers are copied before the body clears them, and the dataset must outlive this
    // object because the destructor writes to it.
    explicit QuietWalk(TDataSet *zbior)
        : m_zbior(zbior)
        , m_before(zbior->BeforeScroll)
        , m_after(zbior->AfterScroll)
    {
        m_zbior->DisableControls();
        m_zbior->BeforeScroll = nullptr;
        m_zbior->AfterScroll = nullptr;
    }
    ~QuietWalk()
    {
        m_zbior->BeforeScroll = m_before;
        m_zbior->AfterScroll = m_after;
        m_zbior->EnableControls();
    }

private:
    TDataSet *m_zbior;
    TDataSet::TDataSetNotifyEvent m_before, m_after;
};

// Numbers the distinct stored values of a column as they are met: the same storage class and
// value, or the same bytes.
class ZnaneWartosci
{
public:
    // The value's number, and whether it is met for the first time.
    std::pair<int, bool> numer(const ado::RowStore &wiersze, int kolumna, int wiersz)
    {
        // Null has no key to look up, so its number is kept apart in m_pusta, yet it is drawn from
        // the same counter. The values 5, null, 5, 7 get the numbers 0, 1, 0, 2.
        switch (wiersze.type(kolumna, wiersz)) {
        case ado::CellType::Null:
            if (m_pusta >= 0)
                return { m_pusta, false };
            m_pusta = m_nastepny++;
            return { m_pusta, true };
        case ado::CellType::Integer:
            return wstaw(m_calkowite, wiersze.integer(kolumna, wiersz));
        case ado::CellType::Real:
            // Comparing bits makes 0.0 and -0.0 two values. That costs one more read and no more,
            // because entries with the same text meet again in m_indeks.
            return wstaw(m_rzeczywiste, wiersze.integer(kolumna, wiersz)); // the real's bits
        case ado::CellType::Text:
        case ado::CellType::Blob: {
            const QByteArrayView b = wiersze.bytes(kolumna, wiersz);
            auto &teksty
                = wiersze.type(kolumna, wiersz) == ado::CellType::Text ? m_teksty : m_bloby;
            // The key borrows its bytes instead of copying them, so the row store must stay
            // unchanged for as long as this object is used.
            return wstaw(teksty, std::string_view(b.data(), size_t(b.size())));
        }
        }
        // A type not handled above gets -1, which makes czytajZbior read the row afresh and
        // remember nothing for it.
        return {-1, true};
    }

private:
    template <typename Mapa, typename Klucz>
    std::pair<int, bool> wstaw(Mapa &mapa, const Klucz &klucz)
    {
        // One counter serves all the maps, and it moves just when a value is new. The numbers
        // therefore have no gaps, and czytajZbior can use them as indexes into wpisy, to which it
        // adds one element for each new number.
        const auto [it, nowa] = mapa.try_emplace(klucz, m_nastepny);
        if (nowa)
            ++m_nastepny;
        return {it->second, nowa};
    }

    int m_nastepny = 0;
    int m_pusta = -1;
    std::unordered_map<int64_t, int> m_calkowite, m_rzeczywiste;
    std::unordered_map<std::string_view, int> m_teksty, m_bloby;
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
    : m_pole(pole)
    , m_typ(typ)
    , m_siatka(siatka)
    , m_tekstTak(tekstTak)
    , m_tekstNie(tekstNie)
    , m_zamianaNumeru(zamianaNumeru)
    , m_kolektor(kolektor)
{
    m_napisPusty = QLatin1Char('(') + PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Puste"))
        + QLatin1Char(')');
    m_napisOdznacz = QLatin1Char('(')
        + PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Odznacz_wszystko")) + QLatin1Char(')');
    m_napisZaznacz = QLatin1Char('(')
        + PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_Zaznacz_wszystko")) + QLatin1Char(')');
}

TComboFiltr::~TComboFiltr()
{
    // The values go before the pop-up, since clearing them also resets the row count of the list
    // inside it.
    WyczyscWartosci();
    // A filter dropped while its frame lives (a layout reset) takes its pop-up along, so that no
    // control is left calling into it.
    if (m_panel)
        vcl::Free(m_panel.data());
}

bool TComboFiltr::CzyPokazany() const
{
    return m_panel && m_panel->Visible();
}

void TComboFiltr::Pokaz(bool pokaz)
{
    if (!m_panel)
        return;
    // The panel must be visible before CanFocus is asked, as a control in a hidden parent cannot
    // take the focus.
    m_panel->SetVisible(pokaz);
    if (pokaz) {
        m_panel->BringToFront();
        if (m_lista->CanFocus())
            m_lista->SetFocus();
    }
}

void TComboFiltr::UstawAktywny(bool aktywny)
{
    // Switching off deletes the values with their ticks, so a caller that needs them later has to
    // save them first, as przeladujFiltry does in m_zapamietane. Switching on changes the flag
    // alone.
    m_aktywny = aktywny;
    if (!aktywny) {
        m_indeks.clear();
        WyczyscWartosci();
    }
}

void TComboFiltr::UstawWidocznoscWartosci(bool widoczne)
{
    // The tick is saved at the step from in view to out of view. A second call with false finds
    // inView already false and keeps the first saved tick, which czyWierszPasuje puts back when a
    // row brings the value into view again.
    for (item *i : m_wszystkie) {
        if (!widoczne && i->inView)
            i->remembered = i->checked;
        i->inView = widoczne;
    }
}

void TComboFiltr::UstawZgodnoscZFraza(bool zgodne)
{
    for (item *i : m_wszystkie)
        i->matchesPhrase = zgodne;
}

void TComboFiltr::ZatwierdzZaznaczenie()
{
    // Values that are not listed keep the accepted and remembered ticks they had.
    for (item *i : m_pokazane) {
        i->accepted = i->checked;
        i->remembered = i->checked;
    }
}

void TComboFiltr::ZapamietajZaznaczenie()
{
    // Cancelling returns the listed values to their last accepted ticks. The all-values entry at
    // index 0 is then worked out again from the others, which is why the count starts at 1.
    for (item *i : m_pokazane)
        i->checked = i->accepted;
    if (!m_pokazane.empty()) {
        int liczba = 0;
        for (size_t k = 1; k < m_pokazane.size(); ++k)
            liczba += m_pokazane[k]->checked;
        ustawPozycjeWszystkie(liczba);
    }
    if (m_panel)
        m_lista->Invalidate();
}

void TComboFiltr::WyczyscWartosci()
{
    // m_wszystkie owns the items, while m_pokazane, m_trafienia and m_wgZakladki borrow them and
    // must be emptied along with it. The all-values entry is not in m_wszystkie and is deleted on
    // its own. m_indeks is left alone because odswiezListeWartosci calls this just before building
    // new items from it.
    for (item *i : m_wszystkie)
        delete i;
    delete m_wszystkieWartosci;
    m_wszystkieWartosci = nullptr;
    m_wszystkie.clear();
    m_pokazane.clear();
    m_trafienia.clear();
    m_wgZakladki.clear();
    if (m_panel)
        m_lista->Items()->SetCount(0);
}

int TComboFiltr::LiczbaZaznaczonych() const
{
    // Values out of view are counted too, so the result can be compared with the size of
    // m_wszystkie, as ZastosujFiltr does.
    return int(std::count_if(
        m_wszystkie.begin(), m_wszystkie.end(), [](const item *i) { return i->checked; }));
}

TComboFiltr::item *TComboFiltr::PozycjaWiersza(const TBookmark &zakladka) const
{
    // The table has one slot per row loaded when the values were read. A row beyond it, or one
    // without a value, gives null, and czyWierszPasuje then rejects that row.
    if (zakladka.row < 0 || size_t(zakladka.row) >= m_wgZakladki.size())
        return nullptr;
    return m_wgZakladki[size_t(zakladka.row)];
}

// ---- loading

void TComboFiltr::WczytajWartosci(TVDXADODataSet *zbior, IRamka *ramka, TCustomImageList *obrazki)
{
    HourGlass klepsydra;
    // An existing pop-up leaves search mode first, so that the list is served from m_pokazane and
    // not from old search hits.
    if (!m_panel)
        budujPopup(ramka, obrazki);
    else
        m_panelSzukania->SetVisible(false);
    if (m_stan == 1) {
        czytajZbior(zbior);
        odswiezListeWartosci();
    } else if (m_stan == 2) {
        odswiezListeWartosci();
    }
    // The state is reset last, since odswiezListeWartosci looks at it to choose between building
    // new items and reusing the old ones.
    m_stan = 0;
    m_szukaj->SetText(QString());
}

void TComboFiltr::czytajZbior(TVDXADODataSet *zbior)
{
    m_field = zbior->FindField(m_pole);
    // Clearing comes before the early return, so a missing field or a closed dataset gives an
    // empty list instead of the previous values.
    m_indeks.clear();
    if (!m_field || !zbior->Active())
        return;
    QuietWalk cicho(zbior);
    const TBookmark powrot = zbior->GetBookmark();
    const bool daty = m_field->DataType() == ftDate || m_field->DataType() == ftDateTime;
    // Each distinct stored value is turned into its text once, on the first row that holds it;
    // the rows after it go straight to its entry. A field the store does not hold is read at
    // every row.
    const int kolumna = m_field->StoreColumn();
    ZnaneWartosci znane;
    std::vector<std::pair<TComboFiltrPozycja *, TDateTime>> wpisy;
    // widoczna is what the visited values get as inView, and zZakladkami tells whether their rows
    // are collected. znane and wpisy outlive one call, so a second walk reuses what the first one
    // read.
    auto przejdz = [&](bool widoczna, bool zZakladkami) {
        const int liczba = zbior->RecordCount();
        for (int pozycja = 1; pozycja <= liczba; ++pozycja) {
            const TBookmark zakladka = zbior->BookmarkAt(pozycja);
            const auto [numer, nowa] = kolumna < 0 ? std::pair{-1, true}
                                                   : znane.numer(zbior->Rows(), kolumna, zakladka.row);
            TComboFiltrPozycja *p;
            TDateTime data;
            if (nowa) {
                // The cursor moves just for values that must be read, because AsDateTime and
                // DisplayText work on the current record. Repeated values cost a lookup by number.
                zbior->SetRecNo(pozycja);
                data = daty ? m_field->AsDateTime() : TDateTime();
                // wpisy keeps this address while further entries are added, so m_indeks must be a
                // container that does not move its elements on insertion. Different stored values
                // with one display text share an entry.
                p = &wpis(m_field->DisplayText());
                if (numer >= 0)
                    wpisy.emplace_back(p, data);
            } else {
                std::tie(p, data) = wpisy[size_t(numer)];
            }
            p->inView = widoczna;
            if (!m_kolumnaCheckBox)
                p->date = data;
            if (zZakladkami)
                p->bookmarks.push_back(zakladka);
        }
    };
    if (zbior->Filtered() || zbior->FilteredByBookmarks()) {
        // Every loaded row names its value; the visible ones also say which values are in view.
        const bool filtr = zbior->Filtered();
        const bool zakladki = zbior->FilteredByBookmarks();
        // With 1000 rows loaded and 40 passing, the first walk collects 1000 bookmarks and marks
        // the values out of view, and the second marks the values of the 40 as in view. The second
        // must come last, or its marks would be overwritten, and it collects no bookmarks because
        // they would be doubled.
        zbior->SetFilteredByBookmarks(false);
        zbior->SetFiltered(false);
        przejdz(false, true);
        zbior->SetFiltered(filtr);
        zbior->SetFilteredByBookmarks(zakladki);
        przejdz(true, false);
    } else {
        przejdz(true, true);
    }
    // The return to the starting row waits until the filters are back, and is skipped if that row
    // can no longer be reached.
    if (zbior->BookmarkValid(powrot))
        zbior->GotoBookmark(powrot);
}

TComboFiltr::TComboFiltrPozycja &TComboFiltr::wpis(const QString &tekst)
{
    if (!m_kolumnaCheckBox)
        return m_indeks[tekst];
    // A tick column folds its texts into two entries: "False", "0" and an empty text go to
    // m_tekstNie, and another text, such as "1" or "-1", to m_tekstTak.
    const bool nie = AnsiLowerCase(tekst) == QLatin1String("false") || tekst == QLatin1String("0")
            || tekst.isEmpty();
    return m_indeks[nie ? m_tekstNie : m_tekstTak];
}

void TComboFiltr::odswiezListeWartosci()
{
    if (m_stan == 1) {
        WyczyscWartosci();
        TVDXADODataSet *zbior = m_kolektor ? m_kolektor->DataSet() : nullptr;
        m_wgZakladki.assign(zbior ? size_t(zbior->Rows().rowCount()) : 0, nullptr);
        // With nothing remembered, new values start ticked. With A ticked and B unticked in
        // memory, a read that finds A, B and C gives A ticked, B unticked and C unticked, so a
        // value that appeared since then does not slip into the filter.
        const bool pamiec = !m_zapamietane.empty();
        for (const auto &[tekst, pozycja] : m_indeks) {
            auto *i = new item;
            i->text = tekst;
            i->inView = pozycja.inView;
            i->checked = i->accepted = !pamiec;
            i->date = pozycja.date;
            if (auto z = m_zapamietane.find(tekst); z != m_zapamietane.end()) {
                i->checked = i->accepted = i->remembered = z->second;
                // Erasing the values found leaves in the map those that no row holds, which is
                // what the loop after this one relies on.
                m_zapamietane.erase(z);
            }
            i->shown = pozycja.inView || !i->checked;
            m_wszystkie.push_back(i);
            if (i->shown)
                m_pokazane.push_back(i);
            for (const TBookmark &b : pozycja.bookmarks)
                if (b.row >= 0 && size_t(b.row) < m_wgZakladki.size())
                    m_wgZakladki[size_t(b.row)] = i;
        }
        // Values chosen before a reopen that no row holds any more stay on, greyed.
        for (const auto &[tekst, zaznaczona] : m_zapamietane) {
            if (!zaznaczona)
                continue;
            auto *i = new item;
            i->text = tekst;
            i->present = false;
            m_wszystkie.push_back(i);
            m_pokazane.push_back(i);
        }
        m_zapamietane.clear();
    } else {
        // No data is read here: the items and their ticks stay, and the choice of what to list is
        // made again from their flags.
        m_pokazane.clear();
        // A value this filter hides is always listed, whatever the other filters keep out of
        // view: ticking every value listed is what switches the filter off.
        for (item *i : m_wszystkie) {
            i->shown = (i->inView && i->matchesPhrase) || !i->checked;
            if (i->shown)
                m_pokazane.push_back(i);
        }
    }
    // Sorting comes before the all-values entry is pushed to the front, so that entry stays at
    // index 0, where the counting loops and listaMouseUp expect it.
    sortujPokazane();
    delete m_wszystkieWartosci;
    m_wszystkieWartosci = new item;
    m_pokazane.push_front(m_wszystkieWartosci);
    int liczba = 0;
    for (size_t k = 1; k < m_pokazane.size(); ++k)
        liczba += m_pokazane[k]->checked;
    ustawPozycjeWszystkie(liczba);
    m_trafienia.clear();
    if (m_panel) {
        m_lista->Items()->SetCount(int(m_pokazane.size()));
        m_lista->SetSelected(nullptr);
        m_lista->Invalidate();
    }
}

void TComboFiltr::sortujPokazane()
{
    // Dates are ordered by value, since as text "02.01.2024" would come before "15.12.2023".
    if (m_typ == ftDate || m_typ == ftDateTime) {
        std::sort(m_pokazane.begin(), m_pokazane.end(),
            [](const item *a, const item *b) { return a->date.Val < b->date.Val; });
        return;
    }
    // Numbers "number/year" sort by the year first.
    auto klucz = [this](const item *i) {
        QString t = AnsiUpperCase(i->text);
        if (m_zamianaNumeru) {
            int numer = 0, rok = 0;
            // Both numbers must be found for the swap: "12/2023" becomes "2023/12" and sorts
            // before "3/2024", which becomes "2024/3". A text of another shape keeps its own key.
            if (std::sscanf(t.toLatin1().constData(), "%d/%d", &numer, &rok) == 2)
                t = QString::number(rok) + QLatin1Char('/') + QString::number(numer);
        }
        return t;
    };
    // The keys are built once per item and not in each comparison, since making one converts and
    // may parse the text.
    std::vector<std::pair<QString, item *>> klucze;
    klucze.reserve(m_pokazane.size());
    for (item *i : m_pokazane)
        klucze.emplace_back(klucz(i), i);
    std::sort(klucze.begin(), klucze.end(), [](const auto &a, const auto &b) {
        return MniejszyNaturalnie(a.first, b.first);
    });
    for (size_t k = 0; k < klucze.size(); ++k)
        m_pokazane[k] = klucze[k].second;
}

void TComboFiltr::ustawPozycjeWszystkie(int liczba)
{
    if (m_pokazane.empty() || !m_wszystkieWartosci)
        return;
    item *w = m_wszystkieWartosci;
    // The entry itself is not part of liczba, hence the minus one. With four values listed, 4
    // ticks show it ticked with the untick caption, 0 show it clear and 2 show it partial. With no
    // values listed this first test holds as well, so the entry appears ticked.
    if (liczba == int(m_pokazane.size()) - 1) {
        w->checked = true;
        w->partial = false;
        w->text = m_napisOdznacz;
    } else if (liczba == 0) {
        w->checked = false;
        w->partial = false;
        w->text = m_napisZaznacz;
    } else {
        w->checked = false;
        w->partial = true;
        w->text = m_napisZaznacz;
    }
}

// ---- the pop-up

void TComboFiltr::budujPopup(IRamka *ramka, TCustomImageList *obrazki)
{
    // The controls are created without an owner. They hang under m_panel through their parents, so
    // freeing that one panel in the destructor takes the rest along.
    m_panel = new TPanel(nullptr);
    m_panel->SetVisible(false);
    m_panel->SetParent(ramka->Kontrolka());
    m_panel->SetParentBackground(false);
    m_panel->SetBevelOuter(bvNone);
    m_panel->SetCaption(QString());

    m_panelDolny = new TPanel(nullptr);
    m_panelDolny->SetParent(m_panel);
    m_panelDolny->SetBevelOuter(bvNone);
    m_panelDolny->SetCaption(QString());
    m_ok = new TButton(nullptr);
    m_ok->SetParent(m_panelDolny);
    m_ok->SetCaption(PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_ListaPOk")));
    m_ok->SetTop(0);
    m_anuluj = new TButton(nullptr);
    m_anuluj->SetParent(m_panelDolny);
    m_anuluj->SetCaption(PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_anuluj")));
    m_anuluj->SetTop(0);
    m_panelDolny->SetHeight(m_ok->Height());
    m_panelDolny->SetAlign(alBottom);

    m_panelSzukania = new TPanel(nullptr);
    m_panelSzukania->SetVisible(false);
    m_panelSzukania->SetParent(m_panel);
    m_panelSzukania->SetBevelOuter(bvNone);
    m_panelSzukania->SetCaption(QString());
    m_szukaj = new TVDXEdit(nullptr);
    m_szukaj->SetParent(m_panelSzukania);
    m_szukaj->Font()->SetSize(8);
    m_szukaj->SetAlign(alTop);
    m_panelSzukania->SetHeight(m_szukaj->Height());
    m_panelSzukania->SetAlign(alTop);

    m_lista = new TListView(nullptr);
    m_lista->SetParent(m_panel);
    m_lista->SetReadOnly(true);
    m_lista->SetViewStyle(vsReport);
    m_lista->Columns()->Add()->SetAutoSize(true);
    m_lista->SetShowColumnHeaders(false);
    m_lista->Font()->SetSize(8);
    m_lista->SetSmallImages(obrazki);
    // The list stores no rows and asks OnData for what it draws. A change in the number of rows
    // therefore needs SetCount, and a change of ticks or texts needs Invalidate.
    m_lista->SetOwnerData(true);
    m_lista->SetDoubleBuffered(true);
    m_lista->SetAlign(alClient);

    m_lista->OnData = [this](TObject *, TListItem *pozycja) { listaData(pozycja); };
    m_lista->OnCustomDrawItem = [this](TListView *, TListItem *pozycja, TCustomDrawState,
                                    bool &domyslnie) { listaRysuj(pozycja, domyslnie); };
    m_lista->OnMouseUp = [this](TObject *, TMouseButton b, TShiftState s, int x, int y) {
        listaMouseUp(b, s, x, y);
    };
    // Typing into the value list starts a new search with the typed key.
    m_lista->OnKeyPress = [this](TObject *, QChar &znak) {
        if (!znak.isPrint())
            return;
        m_szukaj->SetText(QString());
        m_szukaj->SetText(QString(znak));
        // The caret goes behind the first character, so that the next one typed is added after it.
        m_szukaj->SetSelStart(1);
        // The character is used up here, which keeps the list from also handling it as its own
        // keyboard search.
        znak = QChar();
    };
    // The search field appears and takes the focus when the key is released, after the list has
    // finished with the key press. The size is worked out again because the search panel adds to
    // the height.
    m_lista->OnKeyUp = [this](TObject *, uint16_t &, TShiftState) {
        if (m_szukaj->Text().isEmpty())
            return;
        m_panelSzukania->SetVisible(true);
        if (m_szukaj->CanFocus())
            m_szukaj->SetFocus();
        dopasujRozmiar();
    };
    // Esc leaves the pop-up as Cancel does; in the search it first clears what was typed.
    m_lista->OnKeyDown = [this](TObject *, uint16_t &klawisz, TShiftState) {
        if (!isEscape(klawisz))
            return;
        klawisz = 0;
        anulujMouseUp();
    };
    m_szukaj->OnKeyDown = [this](TObject *, uint16_t &klawisz, TShiftState) {
        if (!isEscape(klawisz))
            return;
        const bool pusty = m_szukaj->Text().isEmpty();
        klawisz = 0;
        if (pusty)
            anulujMouseUp();
        else
            m_szukaj->SetText(QString());
    };
    m_szukaj->OnChange = [this](TObject *) { szukajZmiana(); };
    m_ok->OnMouseUp = [this](TObject *s, TMouseButton b, TShiftState sh, int x, int y) {
        okMouseUp(s, b, sh, x, y);
    };
    m_anuluj->OnMouseUp
        = [this](TObject *, TMouseButton, TShiftState, int, int) { anulujMouseUp(); };
    // A resize of the frame closes open pop-ups by sending their Cancel a left-button release.
    m_anuluj->WindowProc = [this, poprzednia = m_anuluj->WindowProc](TMessage &m) {
        // The release is not passed on to the previous procedure, so the button's own OnMouseUp
        // does not cancel a second time.
        if (m.Msg == WM_LBUTTONUP_)
            anulujMouseUp();
        else
            poprzednia(m);
    };
}

bool TComboFiltr::wyszukiwanie() const
{
    // Search mode has no flag of its own: showing or hiding this panel is what switches the list
    // between m_trafienia and m_pokazane.
    return m_panelSzukania && m_panelSzukania->Visible();
}

const std::deque<TComboFiltr::item *> &TComboFiltr::listaWUzyciu() const
{
    return wyszukiwanie() ? m_trafienia : m_pokazane;
}

void TComboFiltr::listaData(TListItem *pozycja)
{
    const std::deque<item *> &l = listaWUzyciu();
    if (l.empty() || pozycja->Index() >= int(l.size()))
        return;
    item *i = l[size_t(pozycja->Index())];
    // The item is attached to the row here because drawing and clicking find their value through
    // Data.
    pozycja->Data = i;
    // The caption for an empty value is for display alone; the item keeps its empty text, under
    // which m_zapamietane finds it again.
    pozycja->Caption = i->text.isEmpty() ? m_napisPusty : i->text;
    // The image list must hold the clear, ticked and partial boxes at 0, 1 and 2.
    pozycja->ImageIndex = i->partial ? 2 : (i->checked ? 1 : 0);
}

void TComboFiltr::listaRysuj(TListItem *pozycja, bool &)
{
    const auto *i = static_cast<const item *>(pozycja->Data);
    m_lista->Canvas()->Font()->SetColor(!i || i->present ? clBlack : clGray);
}

void TComboFiltr::listaMouseUp(TMouseButton, TShiftState, int x, int y)
{
    TListItem *wiersz = m_lista->GetItemAt(x, y);
    if (!wiersz || !wiersz->Data)
        return;
    auto *i = static_cast<item *>(wiersz->Data);
    if (i->present) {
        // A partial all-values entry has checked false, so a click on it ticks everything instead
        // of clearing it. During a search index 0 is an ordinary hit, which is why the test below
        // also asks for the mode.
        i->checked = !i->checked;
        // The all-values entry sets every present value, also those other filters hide.
        if (wiersz->Index() == 0 && !wyszukiwanie())
            for (item *w : m_wszystkie)
                if (w->present)
                    w->checked = i->checked;
        poKliknieciuWartosci();
    }
    m_lista->Invalidate();
}

void TComboFiltr::KliknijWiersz(int wiersz)
{
    if (!m_panel)
        return;
    // The click is aimed at the middle of the row: row 5 with row 2 at the top and a height of 17
    // gives y = 3 * 17 + 8 = 59.
    const int wysokosc = m_lista->RowHeight();
    listaMouseUp(
        mbLeft, TShiftState(), 5, (wiersz - m_lista->TopIndex()) * wysokosc + wysokosc / 2);
}

void TComboFiltr::poKliknieciuWartosci()
{
    int liczba = 0;
    // The whole list is counted even during a search, so OK depends on ticks the search may be
    // hiding. With no listed value ticked, OK stays disabled.
    for (size_t k = 1; k < m_pokazane.size(); ++k)
        liczba += m_pokazane[k]->checked;
    m_ok->SetEnabled(liczba > 0);
    ustawPozycjeWszystkie(liczba);
    m_lista->Invalidate();
}

void TComboFiltr::szukajZmiana()
{
    const QString fraza = AnsiLowerCase(m_szukaj->Text());
    m_trafienia.clear();
    if (fraza.isEmpty()) {
        m_panelSzukania->SetVisible(false);
        if (CzyPokazany() && m_lista->CanFocus())
            m_lista->SetFocus();
        m_lista->Items()->SetCount(int(m_pokazane.size()));
    } else {
        // The match is on the start of the text without regard to case: "ab" finds "Abc" but not
        // "Cab". Starting at 1 keeps the all-values entry out of the hits.
        for (size_t k = 1; k < m_pokazane.size(); ++k)
            if (AnsiLowerCase(m_pokazane[k]->text).startsWith(fraza))
                m_trafienia.push_back(m_pokazane[k]);
        m_lista->Items()->SetCount(int(m_trafienia.size()));
    }
    // The same row index now may stand for another value, so the old selection is dropped.
    m_lista->SetSelected(nullptr);
    m_lista->Invalidate();
    dopasujRozmiar();
}

void TComboFiltr::okMouseUp(TObject *, TMouseButton przycisk, TShiftState shift, int x, int y)
{
    if (!m_ok->Enabled())
        return;
    Pokaz(false);
    // The ticks are committed before OnOK runs. OnOK gets the list as its sender because
    // ZastosujFiltr finds the filter by that control.
    ZatwierdzZaznaczenie();
    if (OnOK)
        OnOK(m_lista, przycisk, shift, x, y);
}

void TComboFiltr::anulujMouseUp()
{
    ZapamietajZaznaczenie();
    Pokaz(false);
}

int TComboFiltr::wysokoscNaglowka() const
{
    // A virtual grid tells its own header height; for another control the callback is asked, and
    // 24 is used when there is none.
    if (auto *wirtualna = qobject_cast<TVDXVirtualDBGrid *>(m_siatka))
        return wirtualna->Header()->Height();
    return WysokoscNaglowka ? WysokoscNaglowka() : 24;
}

void TComboFiltr::UstawPolozenie(int x)
{
    if (!m_panel)
        return;
    const int naglowek = wysokoscNaglowka();
    const int gora = m_siatka ? m_siatka->Top() : 0;
    const int szerokoscSiatki = m_siatka ? m_siatka->Width() : m_panel->Parent()->Width();
    m_panel->SetTop(gora + naglowek - 3);
    // In a grid 800 wide, x = 300 puts the panel at 279, while x = 700 would pass the right edge
    // (829) and puts it at 550.
    m_panel->SetLeft(x + 129 > szerokoscSiatki ? x - 150 : x - 21);
    dopasujRozmiar();
    // Half of the width is taken after dopasujRozmiar, which may have just changed it.
    const int pol = m_panel->Width() / 2;
    m_ok->SetLeft(0);
    m_ok->SetWidth(pol);
    m_ok->SetEnabled(false);
    m_anuluj->SetLeft(m_ok->Width());
    m_anuluj->SetWidth(pol);
}

void TComboFiltr::dopasujRozmiar()
{
    if (!m_panel)
        return;
    m_lista->Scroll(-m_lista->Width() * 4, 0);
    const std::deque<item *> &l = listaWUzyciu();
    TCanvas *c = m_lista->Canvas();
    c->SetFont(m_lista->Font());
    int w = 0;
    for (const item *i : l)
        w = std::max(w, c->TextWidth(i->text.isEmpty() ? m_napisPusty : i->text));
    // The column keeps this full width while the panel is held between 150 and 300. A widest text
    // of 400 gives a column of 440 in a panel of 300, so the list has to scroll sideways.
    w += 40;
    TListColumn *kolumna = m_lista->Columns()->Items(0);
    kolumna->SetAutoSize(false);
    const int szerokoscSiatki = m_siatka ? m_siatka->Width() : m_panel->Parent()->Width();
    const int wysokoscSiatki = m_siatka ? m_siatka->Height() : m_panel->Parent()->Height();
    // During a search the width is left alone, so the pop-up does not change width as the hits
    // change.
    if (!wyszukiwanie()) {
        const int szer = (l.size() > size_t(MaksWierszy) ? 20 : 0) + m_lista->Margins()->Left()
            + m_lista->Margins()->Right() + w;
        m_panel->SetWidth(std::clamp(szer, 150, 300));
    }
    kolumna->SetWidth(w);
    // With a grid 400 wide and a panel 200 wide at 250, the right edge would be 450, so the panel
    // moves to 165. If the result is not positive, it stays where it was.
    if (m_panel->Left() + m_panel->Width() > szerokoscSiatki) {
        const int lewa = szerokoscSiatki - m_panel->Width() - 35;
        if (lewa > 0)
            m_panel->SetLeft(lewa);
    }
    // An empty list has 17 assumed as its row height. One row more than is listed is reserved: 5
    // values of 17 with buttons 25 high give 6 * 17 + 2 + 25 = 129, as long as MaksWierszy is at
    // least 5.
    const int wiersz = l.empty() ? 17 : m_lista->RowHeight();
    const int szukanie = wyszukiwanie() ? m_panelSzukania->Height() : 0;
    int wysokosc = (std::min(int(l.size()), MaksWierszy) + 1) * wiersz + 2 + m_panelDolny->Height()
        + szukanie;
    if (wysokosc > wysokoscSiatki)
        wysokosc = wysokoscSiatki - m_panelDolny->Height() - wiersz + szukanie;
    m_panel->SetHeight(wysokosc);
}

// ---------------------------------------------------------------------------------------------
// TFilterCollector

TFilterCollector::TFilterCollector(
    TVDXADODataSet *zbior, TToolButton *usunfiltry, IRamka *ramka, TCustomImageList *obrazki)
    : m_zbior(zbior)
    , m_usunfiltry(usunfiltry)
    , m_ramka(ramka)
    , m_obrazki(obrazki)
{
    UstawSzukanaFraze(QString());
}

TFilterCollector::~TFilterCollector()
{
    UsunFiltry();
}

void TFilterCollector::UsunFiltry()
{
    // m_aktywne borrows pointers that m_filtry owns, so it is emptied before the filters are
    // deleted.
    m_aktywne.clear();
    for (TComboFiltr *f : m_filtry)
        delete f;
    m_filtry.clear();
}

bool TFilterCollector::CzyAktywny() const
{
    return std::any_of(
        m_filtry.begin(), m_filtry.end(), [](const TComboFiltr *f) { return f && f->Aktywny(); });
}

void TFilterCollector::UstawSzukanaFraze(const QString &fraza)
{
    m_searchPhrase = AnsiLowerCase(fraza);
    for (TComboFiltr *f : m_filtry) {
        if (!f)
            continue;
        // A new phrase changes which rows are in view. An active filter keeps its values and
        // rebuilds its list, and an inactive one reads again. Another state already asks for work
        // and is not weakened.
        if (f->Stan() == 0)
            f->UstawStan(f->Aktywny() ? 2 : 1);
        // Without a phrase every value matches again. With one, the marks are left for Filtruj to
        // set during its walk.
        if (m_searchPhrase.isEmpty() && f->Aktywny())
            f->UstawZgodnoscZFraza(true);
    }
}

int TFilterCollector::OstatniNumer() const
{
    int numer = 0;
    for (const TComboFiltr *f : m_filtry)
        if (f)
            numer = std::max(numer, f->Numer());
    return numer;
}

TComboFiltr *TFilterCollector::OstatniFiltr() const
{
    const int numer = OstatniNumer();
    if (numer <= 0)
        return nullptr;
    for (TComboFiltr *f : m_filtry)
        if (f && f->Numer() == numer)
            return f;
    return nullptr;
}

TComboFiltr *TFilterCollector::ZastosujFiltr(TObject *lista)
{
    if (!lista)
        return nullptr;
    TComboFiltr *filtr = nullptr;
    for (TComboFiltr *f : m_filtry)
        if (f && f->Lista() == lista) {
            filtr = f;
            break;
        }
    if (!filtr)
        return nullptr;
    filtr->Panel()->SetVisible(false);
    const int liczba = filtr->LiczbaZaznaczonych();
    // A choice of some but not all values makes a filter: 2 of 5 switches it on, while 0 or 5 of 5
    // switches it off if it was active.
    if (liczba > 0 && liczba < int(filtr->Wszystkie().size())) {
        if (!filtr->Aktywny()) {
            filtr->UstawAktywny(true);
            filtr->UstawNumer(OstatniNumer() + 1);
        } else {
            const int stary = filtr->Numer();
            const int ostatni = OstatniNumer();
            // Applying a filter again makes it the most recent one. With numbers 1, 2 and 3,
            // applying number 1 again moves 2 to 1 and 3 to 2, and it takes 3, so the numbers stay
            // without gaps. The highest number is read before the shift.
            for (TComboFiltr *f : m_filtry)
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
        for (TComboFiltr *f : m_filtry)
            if (f && f != filtr && f->Stan() == 0)
                f->UstawStan(f->Aktywny() ? 2 : 1);
    } else if (filtr->Aktywny()) {
        // The values are deleted here and the numbers above this one close the gap. This branch
        // runs Filtruj itself, whereas the one above leaves it to the caller.
        filtr->UstawAktywny(false);
        const int stary = filtr->Numer();
        filtr->UstawNumer(0);
        for (TComboFiltr *f : m_filtry) {
            if (!f)
                continue;
            if (f->Stan() == 0)
                f->UstawStan(f->Aktywny() ? 2 : 1);
            if (f->Numer() > stary)
                f->UstawNumer(f->Numer() - 1);
        }
        // The filter that is now the most recent has none above it to limit its values. This must
        // precede Filtruj, which does not reset the view of the highest filter.
        if (TComboFiltr *ostatni = OstatniFiltr())
            ostatni->UstawWidocznoscWartosci(true);
        Filtruj();
    }
    return filtr;
}

bool TFilterCollector::czyWierszPasuje(const TBookmark &zakladka) const
{
    // m_aktywne runs from the most recent filter to the oldest. If the recent one filters by
    // country and the older by city, a row with an unticked country leaves its city out of view,
    // while a ticked country brings the city back with its remembered tick, which then decides
    // about the row. An entry that is not shown stops this restoring but does not reject the row.
    // Although the method is const, it changes the items.
    bool wszystkieZaznaczone = true;  // every value taken so far is checked
    bool wszystkiePokazane = true;    // ... and shown
    for (size_t k = 0; k < m_aktywne.size(); ++k) {
        TComboFiltr::item *i = m_aktywne[k]->PozycjaWiersza(zakladka);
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
    if (!m_sortText.isEmpty()) {
        try {
            m_zbior->SetSort(m_sortText);
        } catch (const EDatabaseError &) {
            // A sort the dataset cannot take is dropped, and the list shows unsorted.
            m_sortText.clear();
            m_zbior->SetSort(QString());
        }
    }
    if (m_usunfiltry)
        m_usunfiltry->SetEnabled(CzyAktywny());
    // The phrase is applied by the dataset's own filter, so the walk below meets just the rows
    // that satisfy it.
    m_zbior->SetFiltered(false);
    if (CzyWarunekFrazy()) {
        m_zbior->SetFilter(m_warunekFrazy);
        m_zbior->SetFiltered(true);
    }
    // przeladujFiltry calls OnOK, whose handler may come back into Filtruj; the flag stops it from
    // starting another reload.
    if (!m_zajety)
        przeladujFiltry();
    if (CzyAktywny()) {
        {
            QuietWalk cicho(m_zbior);
            m_aktywne.clear();
            const int ostatni = OstatniNumer();
            // Active numbers are unique, so the search for each ends at the first match. The
            // highest filter keeps its view, and the older ones start with nothing in view and
            // regain their values row by row.
            for (int n = ostatni; n >= 1; --n) {
                for (TComboFiltr *f : m_filtry) {
                    if (!f || f->Numer() != n)
                        continue;
                    m_aktywne.push_back(f);
                    f->m_field = m_zbior->FindField(f->Pole());
                    if (n != ostatni) {
                        f->m_indeks.clear();
                        f->UstawWidocznoscWartosci(false);
                    }
                    if (!m_searchPhrase.isEmpty())
                        f->UstawZgodnoscZFraza(false);
                    break;
                }
            }
            m_zbior->ClearBookmarks();
            const bool fraza = !m_searchPhrase.isEmpty();
            // Passing rows are numbered from 1 in the current sort order, so if rows 2 and 5 pass
            // they get 1 and 2.
            int przeszly = 0;
            for (m_zbior->First(); !m_zbior->Eof(); m_zbior->Next()) {
                const TBookmark zakladka = m_zbior->GetBookmark();
                // A value is marked for the phrase before the row is judged, so it counts as
                // matching even when a filter rejects the row.
                if (fraza)
                    for (TComboFiltr *f : m_aktywne)
                        if (TComboFiltr::item *i = f->PozycjaWiersza(zakladka))
                            i->matchesPhrase = true;
                // The frame is asked just about rows that pass the ticks; without a frame they are
                // accepted.
                if (czyWierszPasuje(zakladka)
                    && (!m_ramka || m_ramka->CzyWierszPrzechodzi(m_zbior)))
                    m_zbior->AddBookmark(++przeszly);
            }
            // No passing row shows an empty list, never every row.
            m_zbior->SetFilteredByBookmarks(true);
        }
        // This stands outside the block so that the scroll handlers and controls are back and
        // learn about the move.
        m_zbior->First();
    } else {
        m_aktywne.clear();
        m_zbior->SetFilteredByBookmarks(false);
    }
    if (m_ramka)
        m_ramka->OdswiezSiatke();
}

void TFilterCollector::przeladujFiltry()
{
    // The destructor lowers the flag even if loading or OnOK throws; otherwise later calls of
    // Filtruj would skip the reload.
    struct Zajety
    {
        bool &flaga;
        explicit Zajety(bool &f) : flaga(f) { flaga = true; }
        ~Zajety() { flaga = false; }
    } zajety(m_zajety);
    m_zbior->SetFilteredByBookmarks(false);
    // The filters are gathered first because OnOK may lead to Filtruj, which rebuilds m_aktywne
    // while a loop over it would still be running.
    std::vector<TComboFiltr *> ponownie;
    for (TComboFiltr *f : m_aktywne) {
        // State 3 marks an active filter whose values must be read anew with its ticks kept.
        if (f->Stan() != 3)
            continue;
        ponownie.push_back(f);
        // The ticks are saved before UstawAktywny(false) deletes the items. State 1 then makes
        // WczytajWartosci read the data, and the saved ticks are matched to the new values by
        // text.
        f->m_zapamietane.clear();
        for (const TComboFiltr::item *i : f->Wszystkie())
            f->m_zapamietane[i->text] = i->checked;
        f->UstawAktywny(false);
        f->UstawStan(1);
        f->UstawNumer(0);
    }
    for (TComboFiltr *f : ponownie) {
        f->WczytajWartosci(m_zbior, m_ramka, m_obrazki);
        if (f->OnOK)
            f->OnOK(f->Lista(), mbLeft, TShiftState(), 0, 0);
    }
}

void TFilterCollector::WylaczFiltry()
{
    m_zbior->SetFiltered(false);
    m_zbior->SetFilter(QString());
    m_aktywne.clear();
    for (TComboFiltr *f : m_filtry) {
        if (!f)
            continue;
        // The filter objects and their pop-ups stay for later use. State 1 makes the next opening
        // read the values again, as switching off has deleted them.
        f->Pokaz(false);
        f->UstawAktywny(false);
        f->UstawNumer(0);
        f->UstawStan(1);
    }
}
