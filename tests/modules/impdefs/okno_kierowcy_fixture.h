// One driver's import definitions placed in a host window as the embedding export places them,
// with the module compiled in.
#pragma once

#include "tests/modules/impdefs/impdefs_fixture.h"

#include "modules/impdefs/lista_definicja_importu_wartosc_form.h"
#include "modules/impdefs/lista_definicja_importu_wartosc_frame.h"

#include "platform/ado/faults.h"
#include "platform/ostoja/sysdefinicjaimportu.h"
#include "platform/vcl/extctrls.h"
#include "platform/vdx/vdxadodataset.h"
#include "platform/vdx/vdxdbgrid.h"

namespace km::test {

// One driver's list placed in a host window, with the module compiled in.
class OknoKierowcy : public ImpdefsFixture
{
protected:
    void SetUp() override
    {
        ImpdefsFixture::SetUp();
        kierowcy = vcl::Create<TForm>(Application);
        kierowcy->SetName(QStringLiteral("kierowca_form"));
        panel = new TPanel(kierowcy);
        panel->SetParent(kierowcy);
        panel->SetAlign(alClient);
        // The host is already on screen before Otworz runs, so the list is always placed into a
        // visible parent.
        kierowcy->Show();
    }

    // The driver's list placed in the host's window as the embedding export places it.
    void Otworz(int idK, IClassViewer *viewer = nullptr, bool zapis = false)
    {
        KontekstVCL kontekst(nullptr);
        kontekst.Rodzic = panel;
        kontekst.Viewer = viewer;
        kontekst.fl = 1;
        kontekst.ZapisDoBazy = zapis ? 1 : 0;
        okno = vcl::Create<Tlista_definicja_importu_wartosc_form>(&kontekst, idK, true);
        ramka = okno->RamkaDefinicji();
        lista = ramka->Lista;
        siatka = ramka->ListaGrid;
        // Returning only once the dataset is active lets a test read rows straight after Otworz.
        Poczekaj([&] { return lista->Active(); });
    }

    void TearDown() override
    {
        // The window goes first, while the base fixture it was opened under is still set up.
        // Faults planted by a test stay in force until it is gone, then are cleared so that the
        // next test starts without them.
        vcl::Free(okno);
        ado::faults::clearAll();
        ImpdefsFixture::TearDown();
    }

    // Searches the frame's object list rather than the grid. The first match by name wins; an
    // unknown name fails the test and gives null. The list keeps the object, so the caller must
    // not free it.
    TSysDefinicjaImportuWartosc *WartoscDefinicji(const QString &nazwa)
    {
        for (TRozObiekt *o : *ramka->Get_RozListaObiekt()) {
            auto *w = static_cast<TSysDefinicjaImportuWartosc *>(o);
            if (w->Get_nazwa() == nazwa)
                return w;
        }
        ADD_FAILURE() << "no value of " << nazwa.toStdString();
        return nullptr;
    }

    // Selects the rows of these definitions as clicks would.
    void Zaznacz(const QStringList &nazwy)
    {
        siatka->ClearSelection();
        for (const QString &nazwa : nazwy) {
            const TGUID guid = WartoscDefinicji(nazwa)->Get_guid();
            // The guid ties the object to its grid node, so the grid's order does not matter.
            // AddToSelection accumulates, hence the clearing above.
            for (PVirtualNode w = siatka->GetFirst(); w; w = siatka->GetNext(w))
                if (siatka->GetNodeData(w)->guid == guid)
                    siatka->AddToSelection(w);
        }
    }

    QStringList Wiersze() { return ImpdefsFixture::Wiersze(lista, { "nazwa", "wartosc" }); }

    // Asks the database itself, so it shows what was stored, not what the window holds. Each entry
    // reads "nazwa|wartosc".
    QStringList WartosciWBazie(int idK)
    {
        TADOQuery q;
        q.SetConnection(Baza());
        q.SQL()->SetText(QStringLiteral(
            "select d.nazwa || '|' || w.wartosc from definicja_import_wartosc w"
            " join definicja_import d on d.id_di = w.id_di where w.id_k = %1").arg(idK));
        q.Open();
        QStringList wynik;
        for (q.First(); !q.Eof(); q.Next())
            wynik << q.Fields()->Fields(0)->AsString();
        // The query sets no order, so expected lists must be written sorted.
        wynik.sort();
        return wynik;
    }

    // Text that is not a number also gives 0.
    int Liczba(const QString &sql) { return Wartosc(sql).toInt(); }

    TForm *kierowcy = nullptr;
    TPanel *panel = nullptr;
    // Null until Otworz; the three pointers below are reached through this window and are not
    // freed separately.
    Tlista_definicja_importu_wartosc_form *okno = nullptr;
    Tlista_definicja_importu_wartosc_frame *ramka = nullptr;
    TVDXADODataSet *lista = nullptr;
    TVDXVirtualDBGrid *siatka = nullptr;
};

} // namespace km::test
