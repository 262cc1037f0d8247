// A data source folder with an empty main catalog and a connection to it, for the list tools'
// tests that need rows in a real dataset.
#pragma once

#include "platform/ado/adodb.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>

class ListFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        for (const char *name : {"KolmarMDF", "KolmarKONFIG"}) {
            sqlite3 *db = nullptr;
            ASSERT_EQ(sqlite3_open(QDir(dir.path()).filePath(QString(name) + ".db").toUtf8().constData(),
                                   &db),
                      SQLITE_OK);
            sqlite3_close(db);
        }
        connection = std::make_unique<TADOConnection>(nullptr);
        connection->SetConnectionString("Provider=SQLOLEDB.1;Data Source=" + dir.path()
                                        + ";Initial Catalog=KolmarMDF");
        connection->Open();
    }

    void exec(const QString &sql) { connection->Execute(sql); }

    // An open query over the connection.
    std::unique_ptr<TADOQuery> query(const QString &sql)
    {
        auto q = std::make_unique<TADOQuery>(nullptr);
        q->SetConnection(connection.get());
        q->SQL()->SetText(sql);
        q->Open();
        return q;
    }

    QString path(const QString &name) const { return QDir(dir.path()).filePath(name); }

    QTemporaryDir dir;
    std::unique_ptr<TADOConnection> connection;
};
