// The test's own host folder (with the upgrade library in aktualizacje/), virtual time, and a
// connection to its main database such as the host hands to the upgrade.
#pragma once

#include "host/db/hostdb.h"
#include "platform/ado/adodb.h"
#include "platform/ado/faults.h"
#include "platform/rtl/hooks.h"
#include "platform/rtl/hostpath.h"
#include "tests/support/host_fixture.h"
#include "tests/support/printers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// Fixture members go in reverse order of declaration after TearDown has released the connection
// and the clock, so the host folder outlives both. A derived SetUp calls this one first, as
// polaczenie is null until it has run.
class AktuFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure ends SetUp and googletest skips the test body; TearDown still runs, and
        // resetting the empty pointers does nothing.
        ASSERT_TRUE(QFileInfo(sciezkaBiblioteki()).isFile());
        czas = std::make_unique<rtl::VirtualTime>();
        polaczenie = nowePolaczenie();
        polaczenie->Open();
    }

    void TearDown() override
    {
        // A fault that a test armed but did not use up must not strike a statement of the next
        // test.
        ado::faults::clearAll();
        polaczenie.reset();
        czas.reset();
    }

    QString folder() const { return host.Path(); }
    QString sciezkaBiblioteki() const
    {
        return folder() + QStringLiteral("/aktualizacje/aktualizacja_4_5_001_4_5_001_r08.so");
    }
    QString plikBazy() const { return hostdb::FilesIn(folder()).main; }
    QString tekstPolaczenia() const
    {
        return QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=False;Data Source=")
            + folder() + QStringLiteral("/baza;Initial Catalog=KolmarMDF");
    }
    // Returns a closed connection that the caller owns and opens; without the login prompt, Open
    // does not wait for a user.
    std::unique_ptr<TADOConnection> nowePolaczenie() const
    {
        auto c = std::make_unique<TADOConnection>();
        c->SetConnectionString(tekstPolaczenia());
        c->SetLoginPrompt(false);
        return c;
    }

    void wykonaj(const QString &sql) { polaczenie->Execute(sql); }

    // The rows of a query, each as its columns' texts joined with "|" (NULL as "NULL").
    QStringList wiersze(const QString &sql)
    {
        TADOQuery q;
        q.SetConnection(polaczenie.get());
        // With parameter checking on, a colon in the statement, as in '10:00:00', could be taken
        // for the start of a parameter name.
        q.SetParamCheck(false);
        q.SQL()->Add(sql);
        q.Open();
        QStringList wynik;
        for (q.First(); !q.Eof(); q.Next()) {
            QStringList kolumny;
            for (int i = 0; i < q.FieldCount(); ++i)
                kolumny << (q.Fields()->Fields(i)->IsNull() ? QStringLiteral("NULL")
                                                            : q.Fields()->Fields(i)->AsString());
            wynik << kolumny.join(u'|');
        }
        return wynik;
    }
    QString wartosc(const QString &sql)
    {
        const QStringList w = wiersze(sql);
        // Only the first row counts; "<brak>" means the query gave no row, while a row holding a
        // null reads "NULL".
        return w.isEmpty() ? QStringLiteral("<brak>") : w.first();
    }

    km::test::HostFolder host;
    std::unique_ptr<rtl::VirtualTime> czas;
    std::unique_ptr<TADOConnection> polaczenie;
};
