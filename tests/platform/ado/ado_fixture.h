// A data source folder with both catalogs, made with the bare SQLite API (connections never
// create database files), and a connection to it.
#pragma once

#include "platform/ado/adodb.h"
#include "platform/ado/faults.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>

// Gives each test two empty database files in a temporary folder and an open connection to the
// main one. SetUp makes the files before it opens the connection, because opening fails when a
// catalog is missing. Further connections from newConnection come back unopened, with the same
// connection string.
class AdoFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        for (const char *name : {"KolmarMDF", "KolmarKONFIG"}) {
            sqlite3 *db = nullptr;
            ASSERT_EQ(sqlite3_open(fileOf(name).toUtf8().constData(), &db), SQLITE_OK);
            sqlite3_close(db);
        }
        connection = std::make_unique<TADOConnection>(nullptr);
        connection->SetConnectionString(connectionString());
        connection->Open();
    }

    // Faults are armed by path, outside the connection, so one left over must be cleared here.
    void TearDown() override { ado::faults::clearAll(); }

    QString folder() const { return dir.path(); }
    QString fileOf(const QString &catalog) const { return QDir(dir.path()).filePath(catalog + ".db"); }
    QString mainFile() const { return fileOf("KolmarMDF"); }
    QString connectionString() const
    {
        return "Provider=SQLOLEDB.1;Persist Security Info=False;Data Source=" + folder()
            + ";Initial Catalog=KolmarMDF";
    }

    std::unique_ptr<TADOConnection> newConnection() const
    {
        auto c = std::make_unique<TADOConnection>(nullptr);
        c->SetConnectionString(connectionString());
        return c;
    }

    void exec(const QString &sql) { connection->Execute(sql); }

    // Declared before the connection, so it is destroyed after it: the connection closes before
    // its folder is removed.
    QTemporaryDir dir;
    std::unique_ptr<TADOConnection> connection;
};
