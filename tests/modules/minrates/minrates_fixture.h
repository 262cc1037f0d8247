// The rates module as the host uses it: the host's main window on the test's own host folder,
// the module library loaded from there, virtual time, and the messages the main window gets.
#pragma once

#include "contract/exports.h"

#include "host/startkm/main_form.h"
#include "platform/ado/adodb.h"
#include "platform/rtl/hooks.h"
#include "platform/win/library.h"
#include "tests/support/host_window_fixture.h"

#include <QPointer>
#include <memory>
#include <ostream>
#include <vector>

namespace km::test {

class ModulFixture : public HostWindowFixture
{
protected:
    // The module library as the host loaded it (null when it is not loaded).
    HMODULE Modul() const { return GetModuleHandle(QStringLiteral("minrates.dll")); }

    template <class T> T *Eksport(const contract::Export<T> &eksport) const
    {
        return contract::Resolve(Modul(), eksport);
    }
    // A symbol the contract does not name (the module's window variables).
    template <class T> T Eksport(const char *nazwa) const
    {
        return reinterpret_cast<T>(GetProcAddress(Modul(), nazwa));
    }

    // The list windows the application owns, in creation order.
    std::vector<TForm *> OknaListy() const
    {
        std::vector<TForm *> okna;
        for (int i = 0; i < Application->ComponentCount(); ++i)
            if (auto *f = qobject_cast<TForm *>(Application->Components(i)))
                if (f->Name().startsWith(QLatin1String("lista_stawka_minimalna_form")))
                    okna.push_back(f);
        return okna;
    }

    uintptr_t Uchwyt(TForm *f) const { return reinterpret_cast<uintptr_t>(f->Handle()); }

    // Opens the rate list from the host's menu; the list window, or null.
    TForm *OtworzZHosta()
    {
        EXPECT_TRUE(glowne->OpenModule(QStringLiteral("minrates.dll")));
        Application->ProcessMessages();
        const std::vector<TForm *> okna = OknaListy();
        return okna.empty() ? nullptr : okna.back();
    }

    // Closes a list as its close button does, and lets the host handle what the list posted.
    void Zamknij(TForm *lista)
    {
        lista->Close();
        Application->ProcessMessages(); // the window goes
        Application->ProcessMessages(); // the host reads its last message
    }

    // A component of a window or frame by name and class.
    template <class T> static T *Komponent(TComponent *w, const char *nazwa)
    {
        T *k = qobject_cast<T *>(w ? w->FindComponent(QString::fromLatin1(nazwa)) : nullptr);
        EXPECT_NE(k, nullptr) << nazwa;
        return k;
    }

    // The rows of a dataset from its current filter, each as the named fields' texts joined
    // with "|" (NULL as "NULL"); the dataset's position is kept.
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
        return wynik;
    }

    // A day number of the database (days since 1900-01-01).
    static double Dzien(int rok, int miesiac, int dzien)
    {
        return EncodeDate(rok, miesiac, dzien).Val - 2;
    }

    void Wykonaj(const QString &sql) { Baza()->Execute(sql); }

};

} // namespace km::test
