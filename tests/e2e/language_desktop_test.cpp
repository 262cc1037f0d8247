// Every window the host opens speaks its user's language, on a real desktop: from the main
// window through each module of its menu, each list's column chooser, print column chooser and
// edit window, nothing the English user (jkowalski) reads on a caption, label, button, menu or
// hint is Polish, and nothing the Polish user (admin) reads is one of the English texts. The
// words come from the database's own translations, so a window that misses its texts fails here.
#include "tests/e2e/desktop.h"
#include "tests/support/host_fixture.h"

#include "host/db/hostdb.h"

#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>

namespace {

struct Language
{
    const char *name;
    const char *login;
    int id; // id_jezyka
    const char *modules; // the bar's menu of modules
};

const Language Polish { "Polish", "admin", 1, "Moduły" };
const Language English { "English", "jkowalski", 2, "Modules" };

// What a user reads as the program's own words; cells, edits and combo items show data.
const QSet<QString> WordKinds { QStringLiteral("Caption"), QStringLiteral("Hint"),
    QStringLiteral("column"), QStringLiteral("column hint"), QStringLiteral("label"),
    QStringLiteral("button"), QStringLiteral("placeholder"), QStringLiteral("tab"),
    QStringLiteral("title"), QStringLiteral("hint"), QStringLiteral("SearchLabelHint") };

QString Normal(QString text)
{
    text.remove(QLatin1Char('&'));
    text = text.trimmed();
    static const QRegularExpression trailing(QStringLiteral("(\\.\\.\\.|…|:)$"));
    return text.remove(trailing).trimmed();
}

QStringList Column(sqlite3 *db, const char *sql)
{
    QStringList values;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
        return values;
    while (sqlite3_step(statement) == SQLITE_ROW)
        if (const auto *text = sqlite3_column_text(statement, 0))
            values << QString::fromUtf8(reinterpret_cast<const char *>(text));
    sqlite3_finalize(statement);
    return values;
}

class LanguageDesktopTest : public km::test::DesktopFixture,
                            public testing::WithParamInterface<const Language *>
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartDesktop());
        ReadWords();
        ASSERT_TRUE(desktop->StartHost(
            folder, { QStringLiteral("-u"), QString::fromLatin1(GetParam()->login) }))
            << desktop->HostOutput().toStdString();
    }

    // The other language's texts that are not also this one's, and the database's data, which
    // shows in the user's windows as it is stored.
    void ReadWords()
    {
        sqlite3 *db = nullptr;
        const QByteArray file = QFile::encodeName(hostdb::FilesIn(folder.Path()).main);
        ASSERT_EQ(sqlite3_open(file.constData(), &db), SQLITE_OK);
        const int own = GetParam()->id;
        const QByteArray texts = QByteArray("select tresc from tlumaczenie where id_jezyka = ")
            + QByteArray::number(own);
        const QByteArray others = QByteArray("select tresc from tlumaczenie where id_jezyka = ")
            + QByteArray::number(3 - own);
        QSet<QString> mine;
        for (const QString &t : Column(db, texts.constData()))
            mine << Normal(t);
        for (const QString &t : Column(db, others.constData()))
            if (!mine.contains(Normal(t)) && !Normal(t).isEmpty())
                foreign << Normal(t);
        for (const char *sql :
            { "select nazwa from firma", "select skrot from firma", "select miasto from firma",
                "select ulica from firma", "select nazwisko from uzytkownik",
                "select imie from uzytkownik", "select nazwa from definicja_import",
                "select nazwisko from kierowca", "select imie from kierowca" })
            data << Column(db, sql);
        sqlite3_close(db);
        data.removeAll(QString());
        // The longest first, so that a name inside another is not taken out of it first.
        std::sort(data.begin(), data.end(),
            [](const QString &a, const QString &b) { return a.size() > b.size(); });
    }

    // Whether a text the user reads is in the other language.
    bool Foreign(const QString &text) const
    {
        QString words = text;
        for (const QString &value : data)
            words.replace(value, QStringLiteral(" "));
        if (foreign.contains(Normal(words)))
            return true;
        static const QRegularExpression polishLetter(QStringLiteral("[ąćęłńóśźżĄĆĘŁŃÓŚŹŻ]"));
        return GetParam() == &English && words.contains(polishLetter);
    }

    // Every foreign text of every window in sight, with where it is.
    QStringList ForeignTexts(const QJsonObject &dump) const
    {
        QStringList found;
        const auto check
            = [&](const QJsonObject &window, const QString &where, const QString &text) {
                  if (Foreign(text))
                      found << QStringLiteral("%1 (%2) %3: %4")
                                   .arg(window["title"].toString(), window["name"].toString(),
                                       where, text);
              };
        const std::function<void(const QJsonObject &, const QJsonArray &)> menu
            = [&](const QJsonObject &window, const QJsonArray &items) {
                  for (const QJsonValue &item : items) {
                      check(window, QStringLiteral("menu"), item["text"].toString());
                      menu(window, item["items"].toArray());
                  }
              };
        for (const QJsonValue &value : dump["windows"].toArray()) {
            const QJsonObject window = value.toObject();
            check(window, QStringLiteral("title"), window["title"].toString());
            menu(window, window["items"].toArray());
            menu(window, window["menuBar"].toArray());
            for (const QJsonValue &child : window["mdi"].toArray())
                check(window, QStringLiteral("child window"), child["title"].toString());
            for (const QJsonValue &control : window["controls"].toArray())
                for (const QJsonValue &text : control["texts"].toArray())
                    if (WordKinds.contains(text["kind"].toString()))
                        check(window,
                            control["class"].toString() + QLatin1Char(' ')
                                + control["name"].toString() + QLatin1Char(' ')
                                + text["kind"].toString(),
                            text["text"].toString());
        }
        return found;
    }

    // Looks at every window in sight now and photographs it as `shot`.
    void Read(const QString &shot)
    {
        const QJsonObject dump = desktop->Dump();
        desktop->Screenshot(shot);
        for (const QString &f : ForeignTexts(dump))
            if (!reported.contains(f)) {
                reported << f;
                ADD_FAILURE() << "after " << shot.toStdString() << ": " << f.toStdString();
            }
    }

    // The control of that class and name in the child window `form` (a form's name).
    static QJsonObject ControlOf(
        const QJsonObject &dump, const QString &form, const QString &cls, const QString &name)
    {
        for (const QJsonValue &control : Main(dump)["controls"].toArray())
            if (control["form"].toString() == form && control["class"].toString() == cls
                && control["name"].toString() == name)
                return control.toObject();
        return {};
    }

    static QJsonObject ActiveChild(const QJsonObject &dump)
    {
        for (const QJsonValue &child : Main(dump)["mdi"].toArray())
            if (child["active"].toBool() && child["visible"].toBool())
                return child.toObject();
        return {};
    }

    // Opens a dialog with a click on a tool button of the list and reads it; closes it with
    // `close`. Nothing when the button is not there or not enabled.
    void ReadDialog(const QString &form, const QString &button, const QString &shot,
        const std::function<QJsonObject(const QJsonObject &)> &find, const QString &close)
    {
        const QJsonObject dump = desktop->Dump();
        const QJsonObject b = ControlOf(dump, form, QStringLiteral("TToolButton"), button);
        if (b.isEmpty() || !b["enabled"].toBool())
            return;
        desktop->Click(km::test::CentreOf(b["geometry"]));
        const auto opened = desktop->WaitSettled(find, 20000);
        if (!opened) {
            ADD_FAILURE() << button.toStdString() << " opened nothing";
            return;
        }
        Read(shot);
        desktop->Key(close);
        Expect([&](const QJsonObject &d) { return find(d).isEmpty(); }, "the dialog did not close");
    }

    // A window that lists nothing until an entry of its choice is picked (a driver) gets the
    // first entry, as a user picks one.
    void ChooseFirstEntry(const QString &form, const QString &item)
    {
        const QJsonObject dump = desktop->Dump();
        QJsonObject choice;
        for (const QJsonValue &control : Main(dump)["controls"].toArray()) {
            if (control["form"].toString() != form)
                continue;
            if (!control["rows"].toArray().isEmpty())
                return;
            if (control["class"].toString() == QStringLiteral("TComboBox")
                && control["enabled"].toBool() && choice.isEmpty())
                choice = control.toObject();
        }
        if (choice.isEmpty())
            return;
        desktop->Click(km::test::CentreOf(choice["geometry"]));
        desktop->Key(QStringLiteral("Escape"));
        desktop->Key(QStringLiteral("Down"));
        const auto listing = [&](const QJsonObject &d) {
            for (const QJsonValue &control : Main(d)["controls"].toArray())
                if (control["form"].toString() == form && !control["rows"].toArray().isEmpty())
                    return true;
            return false;
        };
        const auto listed = desktop->WaitFor(listing, 20000);
        if (listed && listing(*listed))
            Read(item + QStringLiteral("-chosen"));
    }

    QSet<QString> foreign;
    QStringList data;
    QStringList reported;
};

TEST_P(LanguageDesktopTest, NoWindowTheHostOpensSpeaksTheOtherLanguage)
{
    const Language &language = *GetParam();
    Read(QStringLiteral("main"));

    const QString modules = QString::fromUtf8(language.modules);
    QStringList items;
    for (const QJsonValue &item : OpenBarMenu(modules)["items"].toArray())
        if (!item["separator"].toBool() && item["enabled"].toBool())
            items << item["text"].toString();
    Read(QStringLiteral("modules"));
    desktop->Key(QStringLiteral("Escape"));
    Expect([](const QJsonObject &d) { return km::test::OpenMenu(d).isEmpty(); },
        "the menu stayed open");
    ASSERT_FALSE(items.isEmpty());

    for (const QString &item : items) {
        SCOPED_TRACE(item.toStdString());
        const int before = Main(desktop->Dump())["mdi"].toArray().size();
        ChooseFromMenu(modules, item);
        const QJsonObject dump = Expect(
            [&](const QJsonObject &d) {
                return Main(d)["mdi"].toArray().size() > before && !ActiveChild(d).isEmpty();
            },
            "the module opened no window");
        const QString form = ActiveChild(dump)["name"].toString();
        Read(item);
        ChooseFirstEntry(form, item);

        ReadDialog(
            form, QStringLiteral("widoczne"), item + QStringLiteral("-columns"),
            [](const QJsonObject &d) {
                return km::test::WindowWithForm(d, QStringLiteral("Tramka_dostosuj_form"));
            },
            QStringLiteral("Escape"));
        ReadDialog(form, QStringLiteral("podglad"), item + QStringLiteral("-print-columns"),
            km::test::ColumnChooser, QStringLiteral("alt+F4"));

        // The edit window of the list's first row.
        const QJsonObject now = desktop->Dump();
        QJsonObject firstRow;
        for (const QJsonValue &control : Main(now)["controls"].toArray())
            if (control["form"].toString() == form && !control["rows"].toArray().isEmpty()) {
                firstRow = control["rows"].toArray().first().toObject();
                break;
            }
        const QJsonObject edit
            = ControlOf(now, form, QStringLiteral("TToolButton"), QStringLiteral("edycja"));
        if (firstRow.isEmpty() || edit.isEmpty())
            continue;
        desktop->Click(km::test::CentreOf(firstRow["geometry"]));
        const int children = Main(now)["mdi"].toArray().size();
        desktop->Click(km::test::CentreOf(edit["geometry"]));
        const auto opened = desktop->WaitFor(
            [&](const QJsonObject &d) {
                return Main(d)["mdi"].toArray().size() > children && !ActiveChild(d).isEmpty();
            },
            20000);
        if (!opened || Main(*opened)["mdi"].toArray().size() <= children) {
            // This list edits in its rows.
            Read(item + QStringLiteral("-edit-in-row"));
            desktop->Key(QStringLiteral("Escape"));
            continue;
        }
        Read(item + QStringLiteral("-edit"));
        desktop->Key(QStringLiteral("Escape"));
        Expect([&](const QJsonObject &d) { return Main(d)["mdi"].toArray().size() == children; },
            "the edit window did not close");
    }
}

INSTANTIATE_TEST_SUITE_P(Users, LanguageDesktopTest, testing::Values(&Polish, &English),
    [](const testing::TestParamInfo<const Language *> &info) {
        return std::string(info.param->name);
    });

// The host's own boxes speak the user's language too: a module the user has no right to opens
// none, and the box says why. The desktop's check of every box flags Polish shown to the
// English user besides.
class HostBoxDesktopTest : public km::test::DesktopFixture,
                           public testing::WithParamInterface<const Language *>
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartDesktop());
        ExecuteElsewhere("insert or replace into uprawnienia (id_u, id_dll, fl)"
                         " select uid, d.id_dll, -1 from uzytkownik, dll d"
                         " where d.nazwa = 'impdefs.dll'");
        ASSERT_NO_FATAL_FAILURE(
            StartHost({ QStringLiteral("-u"), QString::fromLatin1(GetParam()->login) }));
    }
};

TEST_P(HostBoxDesktopTest, AModuleWithoutTheRightIsRefusedInTheUsersWords)
{
    const bool english = GetParam() == &English;
    ChooseFromMenu(QString::fromUtf8(GetParam()->modules),
        english ? QStringLiteral("Import definitions") : QStringLiteral("Definicje importu"));
    const QJsonObject dump = ExpectSettled(
        [](const QJsonObject &d) { return km::test::MessageBox(d); }, "the host raised no box");
    desktop->Screenshot(QStringLiteral("no-right"));
    const QString texts = km::test::TextsOf(km::test::MessageBox(dump)).join(QLatin1Char('\n'));
    EXPECT_TRUE(
        texts.contains(english ? QStringLiteral("You have no right to open the module impdefs.dll.")
                               : QStringLiteral("Brak uprawnień do modułu impdefs.dll.")))
        << texts.toStdString();
    desktop->Key(QStringLiteral("Return"));
    Expect([](const QJsonObject &d) { return km::test::MessageBox(d).isEmpty(); },
        "the box did not close");
    EXPECT_TRUE(Main(desktop->Dump())["mdi"].toArray().isEmpty()) << "the module opened a window";
}

INSTANTIATE_TEST_SUITE_P(Users, HostBoxDesktopTest, testing::Values(&Polish, &English),
    [](const testing::TestParamInfo<const Language *> &info) {
        return std::string(info.param->name);
    });

} // namespace
