// A module library as the host uses it: the host's main window on the test's own host folder
// (see host_window_fixture.h), the module loaded from there, its exports, its list windows, and
// helpers over components, datasets and the database.
//
// Link `km_hostfixture` and `km_startkm` to use it.
#pragma once

#include "contract/exports.h"
#include "platform/ado/adodb.h"
#include "platform/win/library.h"
#include "tests/support/host_window_fixture.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <vector>

namespace km::test {

class ModuleFixture : public HostWindowFixture
{
protected:
    // The module's library ("minrates.dll") and the name its list windows start with.
    ModuleFixture(const QString &library, const QString &listFormName)
        : m_library(library)
        , m_listFormName(listFormName)
    { }

    // The module library as the host loaded it (null when it is not loaded).
    HMODULE Modul() const { return GetModuleHandle(m_library); }

    template <class T> T *Eksport(const contract::Export<T> &eksport) const
    {
        return contract::Resolve(Modul(), eksport);
    }
    // A symbol the contract does not name (the module's window variables).
    template <class T> T Eksport(const char *nazwa) const
    {
        return reinterpret_cast<T>(GetProcAddress(Modul(), nazwa));
    }

    // The module's list windows the application owns, in creation order.
    std::vector<TForm *> OknaListy() const
    {
        std::vector<TForm *> okna;
        for (int i = 0; i < Application->ComponentCount(); ++i)
            if (auto *f = qobject_cast<TForm *>(Application->Components(i)))
                if (f->Name().startsWith(m_listFormName))
                    okna.push_back(f);
        return okna;
    }

    uintptr_t Uchwyt(TForm *f) const { return reinterpret_cast<uintptr_t>(f->Handle()); }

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

    void Wykonaj(const QString &sql) { Baza()->Execute(sql); }

private:
    QString m_library;
    QString m_listFormName;
};

} // namespace km::test
