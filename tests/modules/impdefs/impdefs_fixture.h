// The import definitions module on the test's own host folder: the host's main window, virtual
// time, the messages the main window gets, and helpers over the demo drivers and definitions.
#pragma once

#include "contract/exports.h"
#include "tests/support/wait_until.h"

#include "host/startkm/main_form.h"
#include "platform/ado/adodb.h"
#include "platform/rtl/hooks.h"
#include "platform/vcl/thread.h"
#include "platform/win/library.h"
#include "tests/support/host_window_fixture.h"

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace km::test {

// The messages the host window got, as this module's tests name them.
using KomunikatHosta = HostMessage;

class ImpdefsFixture : public HostWindowFixture
{
protected:
    HMODULE Modul() const { return GetModuleHandle(QStringLiteral("impdefs.dll")); }

    template <class T> T *Eksport(const contract::Export<T> &eksport) const
    {
        return contract::Resolve(Modul(), eksport);
    }
    // A symbol the contract does not name (the module's window variables).
    template <class T> T Eksport(const char *nazwa) const
    {
        return reinterpret_cast<T>(GetProcAddress(Modul(), nazwa));
    }

    // The module loaded as the host loads it (its list opened from the menu and closed again
    // when `zamknij`).
    void Zaladuj()
    {
        ASSERT_TRUE(glowne->OpenModule(QStringLiteral("impdefs.dll")));
        Application->ProcessMessages();
    }

    // The list windows the application owns, in creation order.
    std::vector<TForm *> OknaListy() const
    {
        std::vector<TForm *> okna;
        for (int i = 0; i < Application->ComponentCount(); ++i)
            if (auto *f = qobject_cast<TForm *>(Application->Components(i)))
                if (f->Name().startsWith(QLatin1String("lista_definicja_importu_wartosc_form")))
                    okna.push_back(f);
        return okna;
    }

    uintptr_t Uchwyt(TForm *f) const { return reinterpret_cast<uintptr_t>(f->Handle()); }

    template <class T> static T *Komponent(TComponent *w, const char *nazwa)
    {
        T *k = qobject_cast<T *>(w ? w->FindComponent(QString::fromLatin1(nazwa)) : nullptr);
        EXPECT_NE(k, nullptr) << nazwa;
        return k;
    }

    // The rows of a dataset, each as the named fields' texts joined with "|" (NULL as "NULL"),
    // sorted; the dataset's position is kept.
    static QStringList Wiersze(TDataSet *zbior, const QStringList &pola)
    {
        QStringList wynik;
        const TBookmark pozycja = zbior->GetBookmark();
        for (zbior->First(); !zbior->Eof(); zbior->Next()) {
            QStringList kolumny;
            for (const QString &pole : pola) {
                TField *f = zbior->FieldByName(pole);
                kolumny << (f->IsNull() ? QStringLiteral("NULL") : f->AsString());
            }
            wynik << kolumny.join(u'|');
        }
        if (zbior->BookmarkValid(pozycja))
            zbior->GotoBookmark(pozycja);
        wynik.sort();
        return wynik;
    }

    // Serves the UI thread's queued work until `gotowe` (bounded, for the debounce threads).
    static void Poczekaj(const std::function<bool()> &gotowe)
    {
        km::test::WaitUntil(gotowe);
    }

    void Wykonaj(const QString &sql) { Baza()->Execute(sql); }

    // The first column of the first row; Null without rows.
    Variant Wartosc(const QString &sql)
    {
        TADOQuery q;
        q.SetConnection(Baza());
        q.SetParamCheck(false);
        q.SQL()->SetText(sql);
        q.Open();
        return q.IsEmpty() ? Null() : q.Fields()->Fields(0)->Value();
    }
};

} // namespace km::test
