#include "ramka/ramka_types.h"

#include "platform/vcl/comctrls.h"
#include "platform/vcl/extctrls.h"
#include "platform/vdx/vdxadodataset.h"

// ---------------------------------------------------------------------------------------------
// TComboFiltr

TComboFiltr::TComboFiltr(const QString &pole, TFieldType typ, TVDXVirtualDBGrid *siatka,
                         const QString &tekstTak, const QString &tekstNie, bool zamianaNumeru,
                         TFilterCollector *kolektor)
    : pole_(pole), typ_(typ), siatka_(siatka), tekstTak_(tekstTak), tekstNie_(tekstNie),
      zamianaNumeru_(zamianaNumeru), kolektor_(kolektor)
{
}

// The pop-up controls belong to the frame, which destroys them.
TComboFiltr::~TComboFiltr() = default;

bool TComboFiltr::CzyPokazany() const
{
    return panel_ && panel_->Visible();
}

void TComboFiltr::Pokaz(bool pokaz)
{
    if (panel_)
        panel_->SetVisible(pokaz);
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
    for (TComboFiltr *f : filtry_)
        delete f;
    filtry_.clear();
}

bool TFilterCollector::CzyAktywny() const
{
    return std::any_of(filtry_.begin(), filtry_.end(), [](TComboFiltr *f) { return f && f->Aktywny(); });
}

void TFilterCollector::UstawSzukanaFraze(const QString &fraza)
{
    searchPhrase_ = fraza.toLower();
}

int TFilterCollector::OstatniNumer() const
{
    return 0;
}

TComboFiltr *TFilterCollector::OstatniFiltr() const
{
    return nullptr;
}

void TFilterCollector::Filtruj()
{
    if (!sortText_.isEmpty()) {
        try {
            zbior_->SetSort(sortText_);
        } catch (...) {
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
    zbior_->SetFilteredByBookmarks(false);
    if (ramka_)
        ramka_->OdswiezSiatke();
}

void TFilterCollector::WylaczFiltry()
{
    zbior_->SetFiltered(false);
    zbior_->SetFilter(QString());
    for (TComboFiltr *f : filtry_) {
        if (!f)
            continue;
        f->Pokaz(false);
        f->UstawAktywny(false);
        f->UstawStan(1);
    }
}
