// A fresh demo database in a temporary host folder, the demo company (id 1) on it, a connection
// of the test's own for looking at the tables, and a viewer that counts its notices.
#pragma once

#include "host/db/hostdb.h"
#include "platform/ado/adodb.h"
#include "platform/ado/faults.h"
#include "platform/ostoja/classviewer.h"
#include "platform/ostoja/dbengine.h"
#include "platform/ostoja/kontekst.h"
#include "platform/ostoja/sysfirma.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// Gives the object tests a database prepared anew for each test. SetUp builds the files, points
// the engine at them, opens db and only then creates the company, whose context the tests take
// their objects from. Scalar and Exec bypass the objects through db, so they work on the tables
// alone.
struct ViewerLicznik : IClassViewer
{
    void Zmiana() override { ++zmiany; }
    void Odswiez() override {}
    HWND Get_Handle() override { return nullptr; }
    bool CzyAktywny() override { return true; }
    int zmiany = 0;
};

class OstojaFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        hostdb::PrepareDatabases(dir.path());
        TDBEngine::UstawTekstPolaczenia(hostdb::ConnectionString(dir.path()));
        TDBEngine::UstawSesje(1, 1);
        db.SetConnectionString(hostdb::ConnectionString(dir.path()));
        db.SetLoginPrompt(false);
        db.Open();
        firma = std::make_unique<TSysFirma>(1, nullptr, true, false);
    }

    void TearDown() override
    {
        // The company goes while its connection text and folder still exist. Faults left by a
        // failed test are cleared so they cannot hit the next one.
        firma.reset();
        ado::faults::clearAll();
        TDBEngine::UstawTekstPolaczenia(QString());
    }

public:
    TRozKontekst *kontekst() const { return firma->Get_Kontekst(); }
    QString plikBazy() const { return hostdb::FilesIn(dir.path()).main; }

    Variant Scalar(const QString &sql)
    {
        TADOQuery q;
        q.SetConnection(&db);
        q.SetParamCheck(false);
        q.SQL()->SetText(sql);
        q.Open();
        return q.IsEmpty() ? Null() : q.Fields()->Fields(0)->Value();
    }

    void Exec(const QString &sql) { db.Execute(sql); }

    // Declared first so it is destroyed last: the folder is removed after db and firma have let go
    // of it.
    QTemporaryDir dir;
    TADOConnection db;
    std::unique_ptr<TSysFirma> firma;
};
