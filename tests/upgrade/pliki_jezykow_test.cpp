/*
 * Checks the way of a language file from bytes to database rows. The first tests take the stages
 * singly: splitting the header, splitting a translation line, and reading a file in either
 * encoding. ImportJezyka then writes whole files into the host folder, imports them and queries
 * the language, text, element and position tables. Outputs start with marker values throughout,
 * because the parsers leave some of their arguments untouched and the tests must tell that from an
 * empty result.
 */
#include "aktu_fixture.h"

#include "upgrade/pliki_jezykow.h"
#include "upgrade/tlumaczenia_form.h"
#include "upgrade/ust_aktu_frame.h"

#include "platform/rtl/exceptions.h"
#include "platform/rtl/textfile.h"

#include <QFile>
#include <QTemporaryDir>
#include <vector>

namespace {

// Puts the byte order mark FF FE before the text. The code units are copied in the machine's own
// order, two bytes each, so mark and text agree on a little-endian machine.
QByteArray utf16(const QString &tekst)
{
    QByteArray b("\xFF\xFE", 2);
    b.append(reinterpret_cast<const char *>(tekst.utf16()), tekst.size() * 2);
    return b;
}

// Overwrites an existing file. The file is closed on return, so a reader opened afterwards finds
// the bytes on disk. A failed open ends only this helper, not the calling test.
void zapisz(const QString &sciezka, const QByteArray &bajty)
{
    QFile f(sciezka);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bajty);
}

// The starting values cannot come from a valid header, so a field the parser did not set is
// recognisable.
struct Naglowek
{
    QString nazwa = QStringLiteral("?");
    QString kod = QStringLiteral("?");
    int charset = -1, domyslny = -1, aktywny = -1, idSystemu = -1;
};

} // namespace

TEST(ParsujNaglowekJezyka, TakesSixCommaSeparatedFields)
{
    Tust_aktu_frame run;
    Naglowek n;
    ParsujNaglowekJezyka(nullptr, QStringLiteral("español (BETA),es,0,0,1,1034"), n.nazwa, n.kod,
        n.charset, n.domyslny, n.aktywny, n.idSystemu);
    EXPECT_EQ(n.nazwa, QStringLiteral("español (BETA)"));
    EXPECT_EQ(n.kod, QStringLiteral("es"));
    EXPECT_EQ(n.charset, 0);
    EXPECT_EQ(n.domyslny, 0);
    EXPECT_EQ(n.aktywny, 1);
    EXPECT_EQ(n.idSystemu, 1034);

    // A blank line or one without a comma changes nothing.
    for (const char *linia : { "", "   ", "polski" }) {
        // Fresh markers for each line; "polski" shows that without a comma not even the name is
        // taken.
        Naglowek puste;
        ParsujNaglowekJezyka(nullptr, QString::fromUtf8(linia), puste.nazwa, puste.kod,
            puste.charset, puste.domyslny, puste.aktywny, puste.idSystemu);
        EXPECT_EQ(puste.nazwa, QStringLiteral("?")) << linia;
        EXPECT_EQ(puste.charset, -1) << linia;
    }
}

TEST(ParsujNaglowekJezyka, NumbersThatAreNoneRaiseAConversionError)
{
    Tust_aktu_frame run;
    // The first line lacks its sixth field, and the others have one bad number each. In "10a3" the
    // leading digits do not count as a number.
    for (const char *linia : { "english,en,0,1,1", "english,en,x,1,1,1033", "english,en,0,y,1,1033",
             "english,en,0,1,z,1033", "english,en,0,1,1,10a3" }) {
        Naglowek n;
        EXPECT_THROW(ParsujNaglowekJezyka(nullptr, QString::fromUtf8(linia), n.nazwa, n.kod,
                         n.charset, n.domyslny, n.aktywny, n.idSystemu),
            EConvertError)
            << linia;
        // Name and code are taken before the numbers fail: the failure names the header's code.
        EXPECT_EQ(n.kod, QStringLiteral("en")) << linia;
    }
}

TEST(ParsujLinieTlumaczenia, SplitsTextAndElementLines)
{
    struct Przypadek
    {
        const char *linia;
        std::vector<const char *> pola; // key, text, module, form, component, property,
                                        // top, left, height, width, visible
    };
    // An empty field between separators keeps its place: in the third case the module is "" and
    // the form is still "f". A single "$" is part of the text, so "K$$a$b" gives the text "a$b".
    const Przypadek przypadki[] = {
        { "Resstrings_IDS_Tak$$Tak",
            { "Resstrings_IDS_Tak", "Tak", "", "", "", "", "1", "2", "3", "4", "5" } },
        { "K$$Zapisz$$minrates.dll$$lista_form$$btnZapisz$$Caption$$null$$null$$null$$null$$null",
            { "K", "Zapisz", "minrates.dll", "lista_form", "btnZapisz", "Caption", "null", "null",
                "null", "null", "null" } },
        { "K$$Zapisz$$$$f$$c$$p$$10$$20$$30$$40$$1",
            { "K", "Zapisz", "", "f", "c", "p", "10", "20", "30", "40", "1" } },
        // Ten fields: visible keeps what the line before set.
        { "K$$T$$m.dll$$f$$c$$p$$10$$20$$30$$40",
            { "K", "T", "m.dll", "f", "c", "p", "10", "20", "30", "40", "5" } },
        // A third field alone names no element.
        { "K$$T$$m.dll", { "K", "T", "", "", "", "", "1", "2", "3", "4", "5" } },
        { "K$$a$b", { "K", "a$b", "", "", "", "", "1", "2", "3", "4", "5" } },
    };
    Tust_aktu_frame run;
    for (const Przypadek &p : przypadki) {
        // Module, form, component and property start as "x" and the positions as "1" to "5". A
        // line with text alone must therefore clear the first four to "" yet leave the positions
        // as they were.
        QString f[11] = { QStringLiteral("?"), QStringLiteral("?"), QStringLiteral("x"),
            QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("1"),
            QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5") };
        // The parser takes the text before the key, while the table lists the key first; hence
        // f[1] ahead of f[0].
        ParsujLinieTlumaczenia(nullptr, QString::fromUtf8(p.linia), f[1], f[0], f[2], f[3], f[4],
            f[5], f[6], f[7], f[8], f[9], f[10]);
        for (int i = 0; i < 11; ++i)
            EXPECT_EQ(f[i], QString::fromUtf8(p.pola[size_t(i)])) << p.linia << " field " << i + 1;
    }
}

TEST(ParsujLinieTlumaczenia, OlderGenerationsHaveTheTextFirst)
{
    Tust_aktu_frame run;
    // The generation is read from this file name: with 3_0_000_3_0_001 the field before "$$" is
    // the text and the one after it the key. The call passes nullptr, so the parser reaches the
    // live frame by another way than its arguments.
    run.nazwaPliku = QStringLiteral("aktualizacja_3_0_000_3_0_001.dll");
    QString tresc, klucz, m, f, c, p, t, l, h, w, v;
    ParsujLinieTlumaczenia(nullptr, QStringLiteral("Zapisz$$Resstrings_IDS_Zapisz"), tresc, klucz,
        m, f, c, p, t, l, h, w, v);
    EXPECT_EQ(tresc, QStringLiteral("Zapisz"));
    EXPECT_EQ(klucz, QStringLiteral("Resstrings_IDS_Zapisz"));
}

TEST(CzytajLinie, ReadsUtf16AndAnsiFilesLineByLine)
{
    QTemporaryDir dir;
    const QString utf = dir.filePath(QStringLiteral("pl.txt"));
    // The last line has no line end and must still be returned.
    zapisz(utf, utf16(QStringLiteral("polski,pl,238,0,1,1045\r\nK$$Zażółć\r\nL$$ostatnia")));
    EXPECT_EQ(pliki_jezykow::czytajLinie(utf, false),
        (QStringList { QStringLiteral("polski,pl,238,0,1,1045"), QStringLiteral("K$$Zażółć"),
            QStringLiteral("L$$ostatnia") }));

    const QString ansi = dir.filePath(QStringLiteral("polski.txt"));
    // Here the text is CP1250, chosen by the second argument of czytajLinie. The closing CR LF
    // adds no empty line to the result.
    zapisz(ansi, rtl::ToCP1250(QStringLiteral("Zażółć$$K\r\nŁódź$$L\r\n")));
    EXPECT_EQ(pliki_jezykow::czytajLinie(ansi, true),
        (QStringList { QStringLiteral("Zażółć$$K"), QStringLiteral("Łódź$$L") }));

    const QString pusty = dir.filePath(QStringLiteral("pusty.txt"));
    zapisz(pusty, QByteArray("\xFF\xFE", 2));
    // A file with nothing but the mark gives an empty list, while a missing file gives a result
    // that tests false; callers can tell the two apart.
    EXPECT_EQ(pliki_jezykow::czytajLinie(pusty, false), QStringList());
    EXPECT_FALSE(pliki_jezykow::czytajLinie(dir.filePath(QStringLiteral("brak.txt")), false));
}

class ImportJezyka : public AktuFixture
{
protected:
    void SetUp() override
    {
        AktuFixture::SetUp();
        run = std::make_unique<Tust_aktu_frame>();
        run->polaczenie = polaczenie.get();
        // The callback captures nothing and writes to a static list, which outlives the single
        // test and so is cleared for each one.
        run->postep = [](int p) { postepy.push_back(p); };
        postepy.clear();
        magazyn = std::make_unique<Ttlumaczenia_form>();
        // Refresh has the parameter lists of the four procedures filled from the database before
        // an import gives them values.
        for (TADOStoredProc *p : { magazyn->PZapJezyk.get(), magazyn->PZapTlumaczenie.get(),
                 magazyn->PZapElement.get(), magazyn->PZapPozycja.get() })
            p->Parameters()->Refresh();
    }

    // Imports a file of these lines (CR LF each) as the Dutch language, progress 99 to 100.
    bool importuj(const QStringList &linie)
    {
        const QString sciezka = folder() + QStringLiteral("/aktualizacje/nl.txt");
        QString tekst;
        for (const QString &l : linie)
            tekst += l + QStringLiteral("\r\n");
        zapisz(sciezka, utf16(tekst));
        const double doPostepu = 100;
        // The four variables go in as the caller's values and come back changed by the header, so
        // a test can check them after the call.
        return ImportujPlikJezyka(
            magazyn.get(), sciezka, nazwa, charset, kod, aktywny, 99, doPostepu);
    }

    // The key is put between the quotes as it stands, so it must not contain an apostrophe. A key
    // without a Dutch text gives "<brak>".
    QString tlumaczenie(const QString &klucz)
    {
        return wartosc(QStringLiteral("select t.tresc from tlumaczenie t join ids i on i.id_ids = "
                                      "t.id_ids join jezyk j on j.id_jezyka = t.id_jezyka where "
                                      "j.kod_jezyka = 'nl' and i.identyfikator = '")
            + klucz + QStringLiteral("'"));
    }

    inline static std::vector<int> postepy;
    std::unique_ptr<Tust_aktu_frame> run;
    std::unique_ptr<Ttlumaczenia_form> magazyn;
    QString nazwa = QStringLiteral("holenderski");
    // Unlike the header's "nl", as the name and charset here also differ from it, so an
    // overwritten value shows.
    QString kod = QStringLiteral("xx");
    int charset = 238;
    int aktywny = 1;
};

TEST_F(ImportJezyka, HeaderOnlyRegistersTheLanguageAndReportsNoProgress)
{
    // With any earlier row gone, the one read below can only come from the import.
    wykonaj(QStringLiteral("delete from jezyk where kod_jezyka = 'nl'"));
    // The header's default flag goes in as it stands; the translation update clears it later.
    EXPECT_TRUE(importuj({ QStringLiteral("dutch,nl,0,1,1,1043") }));
    EXPECT_EQ(
        wartosc(QStringLiteral(
            "select jezyk, charset, cast(czy_domyslny as int), cast(czy_aktywny as int), system_id "
            "from jezyk where kod_jezyka = 'nl'")),
        QStringLiteral("dutch|0|1|1|1043"));
    // The header overwrote the caller's values.
    EXPECT_EQ(nazwa, QStringLiteral("dutch"));
    EXPECT_EQ(kod, QStringLiteral("nl"));
    EXPECT_EQ(charset, 0);
    EXPECT_TRUE(postepy.empty());
}

TEST_F(ImportJezyka, WritesTextsElementsAndPositions)
{
    ASSERT_TRUE(importuj({
        QStringLiteral("dutch,nl,0,0,1,1043"),
        QStringLiteral("Resstrings_IDS_Tylko_tekst$$Alleen tekst"),
        QStringLiteral("Resstrings_IDS_Bez_pozycji$$Opslaan$$minrates.dll$$lista_form$$btnZapisz$$"
                       "Caption$$null$$null$$null$$null$$null"),
        QStringLiteral("Resstrings_IDS_Z_pozycja$$Sluiten$$minrates.dll$$lista_form$$btnZamknij$$"
                       "Caption$$0$$null$$null$$120$$null"),
        QStringLiteral("Resstrings_IDS_Bez_modulu$$Tekst$$$$lista_form$$x$$Caption$$1$$2$$3$$4$$1"),
    }));
    EXPECT_EQ(
        tlumaczenie(QStringLiteral("Resstrings_IDS_Tylko_tekst")), QStringLiteral("Alleen tekst"));
    // A line without a module still stores its text, but its element "x" must not appear among
    // those of lista_form below.
    EXPECT_EQ(tlumaczenie(QStringLiteral("Resstrings_IDS_Bez_modulu")), QStringLiteral("Tekst"));
    // The left join keeps elements that have no position row. btnZapisz, with five "null" fields,
    // shows only NULLs; btnZamknij keeps its 0 and 120, so a top of 0 is a value and not taken for
    // missing.
    EXPECT_EQ(wiersze(QStringLiteral("select e.komponent, p.top_, p.left_, p.height_, p.width_, "
                                     "p.visible_ from element e left join element_pozycja p on "
                                     "p.id_elem = e.id_elem where e.formularz = 'lista_form' order "
                                     "by e.komponent")),
        (QStringList { QStringLiteral("btnZamknij|0|NULL|NULL|120|NULL"),
            QStringLiteral("btnZapisz|NULL|NULL|NULL|NULL|NULL") }));
    // One step per line of the file, header included: 99 + 4 * 1/5, cut to whole percent.
    EXPECT_EQ(postepy, (std::vector<int> { 99, 99, 99, 99 }));
}

TEST_F(ImportJezyka, ALineWithoutSeparatorStopsAfterTheLinesBeforeIt)
{
    // The import stops at the third line and returns false. What was written before stays in the
    // database, and the valid fourth line is not reached.
    EXPECT_FALSE(importuj({ QStringLiteral("dutch,nl,0,0,1,1043"),
        QStringLiteral("Resstrings_IDS_Pierwsza$$Eerste"), QStringLiteral("zonder scheidingsteken"),
        QStringLiteral("Resstrings_IDS_Trzecia$$Derde") }));
    EXPECT_EQ(tlumaczenie(QStringLiteral("Resstrings_IDS_Pierwsza")), QStringLiteral("Eerste"));
    EXPECT_EQ(tlumaczenie(QStringLiteral("Resstrings_IDS_Trzecia")), QStringLiteral("<brak>"));
}

TEST_F(ImportJezyka, EmptyFileOrBadPositionFails)
{
    // No lines leave a file with only the byte order mark, which is reported by false and not by
    // an exception.
    EXPECT_FALSE(importuj({}));
    // Only lower-case "null" stands for no value. "NULL" as the top position is converted as a
    // number, and the error leaves the import as an exception.
    EXPECT_THROW(importuj({ QStringLiteral("dutch,nl,0,0,1,1043"),
                     QStringLiteral("K$$T$$m.dll$$f$$c$$p$$NULL$$null$$null$$null$$null") }),
        EConvertError);
}
