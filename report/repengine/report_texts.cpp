/*
 * Finds a Crystal report's name pattern and translation keys, writes the translations into the
 * report, and turns a pattern into a name or a text into a usable file name. Pattern and keys
 * stand in marker comments of a description text: a side file next to the report, else the formula
 * "!drukujka", else the report's SQL. PrzetlumaczRaport walks the sub-reports to collect both;
 * FormatujOpisRaportu fills a pattern's bracketed tokens from the job's parameters, the database
 * and today's date. The walk moves the component's sub-report index, which the formula and SQL
 * lookups depend on, and puts it back to 0.
 */
#include "report/repengine/report_texts.h"

#include "funkcje/database.h"
#include "funkcje/text_utils.h"
#include "funkcje/translation.h"
#include "platform/ado/adodb.h"
#include "platform/crpe/crpe.h"
#include "platform/rtl/hostpath.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/textfile.h"

#include <QFile>

#include <cstring>
#include <memory>

namespace {

const QString kFormat = QStringLiteral("/*FORMAT=\"");
const QString kTlumaczenie = QStringLiteral("/*TLUMACZENIE");
const QString kKoniecKomentarza = QStringLiteral("*/");

// Any failure while the name is built ends in an empty name.
struct NieudanyOpis
{
};

// "2024,03,05 ..." or "2024-03-05": year, month and day by their places, whatever the
// separators.
TDateTime dataParametru(const QString &wartosc)
{
    const QString tekst = wartosc.left(10).replace(QLatin1Char(','), QLatin1Char('-'));
    bool okR = false, okM = false, okD = false;
    const int rok = tekst.mid(0, 4).toInt(&okR);
    const int miesiac = tekst.mid(5, 2).toInt(&okM);
    const int dzien = tekst.mid(8, 2).toInt(&okD);
    TDateTime data;
    // The places are fixed, so "2024-3-5" fails (its month reads as "3-"), as does an impossible
    // date such as 2024-02-30. Either one empties the whole name, not just this token.
    if (!okR || !okM || !okD || !TryEncodeDate(rok, miesiac, dzien, data))
        throw NieudanyOpis {};
    return data;
}

bool czyParametrDaty(const QString &nazwa)
{
    return nazwa == QLatin1String("@data_od") || nazwa == QLatin1String("@data_do")
        || nazwa == QLatin1String("@data") || nazwa == QLatin1String("@data_teraz");
}

// The value of column "pole" of the query's first row; the query's parameters take the values
// of the job's parameters of their names.
QString wartoscZBazy(const QString &sql, const crystal_param &zadanie, TADOConnection *polaczenie)
{
    auto zapytanie = std::make_unique<TADOQuery>(nullptr);
    zapytanie->SetConnection(polaczenie);
    // Job parameters are written "@name" in the pattern's SQL, while the query wants ":name". Each
    // "@" is changed, also one inside a quoted literal.
    zapytanie->SQL()->SetText(QString(sql).replace(QLatin1Char('@'), QLatin1Char(':')));
    TParameters *parametry = zapytanie->Parameters();
    for (int i = 0; i < parametry->Count(); ++i) {
        TParameter *parametr = parametry->Items(i);
        const QString szukany = QLatin1Char('@') + parametr->Name();
        for (const parm &p : zadanie.ParamsByName) {
            // A job parameter matches when its name contains "@" and the query parameter's name,
            // so "@data_od" also serves ":data". When several match, the last one stays.
            if (p.name.contains(szukany))
                parametr->SetValue(p.value);
        }
    }
    // A result other than 1 counts as a failed query and empties the name, whereas a query that
    // opens without rows only gives an empty value.
    if (OtworzDataSet(zapytanie.get(), false) != 1)
        throw NieudanyOpis {};
    QString wynik;
    if (!zapytanie->IsEmpty())
        wynik = zapytanie->FieldByName(QStringLiteral("pole"))->AsString();
    zapytanie->Close();
    return wynik;
}

// Gives the text for one token, the part between "[" and "]". The forms are "now" or
// "kind:argument", each with an optional date format in brackets: "param(yyyy-mm):@data_od" splits
// into the kind "param", the format "yyyy-mm" and the argument "@data_od". Kinds other than "now"
// are case-sensitive.
QString wartoscTokenu(const QString &token, const QString &nazwaRaportu,
                      const crystal_param &zadanie, TADOConnection *polaczenie)
{
    QString format = FormatSettings.ShortDateFormat;
    auto oddzielFormat = [&format](QString &rodzaj) {
        const qsizetype nawias = rodzaj.indexOf(QLatin1Char('('));
        if (nawias < 0)
            return;
        format = rodzaj.mid(nawias + 1);
        // Drops the closing bracket, which has to be the last character of the kind.
        format.chop(1);
        rodzaj = rodzaj.left(nawias);
    };

    // Only the first colon separates, so an argument such as an SQL text may hold more of them; a
    // date format may not.
    const qsizetype dwukropek = token.indexOf(QLatin1Char(':'));
    if (dwukropek < 0) {
        QString nazwa = token;
        oddzielFormat(nazwa);
        if (nazwa.toLower() != QLatin1String("now"))
            throw NieudanyOpis {};
        return FormatDateTime(format, Date());
    }

    QString rodzaj = token.left(dwukropek);
    const QString argument = token.mid(dwukropek + 1);
    oddzielFormat(rodzaj);

    QString wynik;
    if (rodzaj == QLatin1String("co")) {
        wynik = wartoscZBazy(argument, zadanie, polaczenie);
    } else if (rodzaj == QLatin1String("nazwa")) {
        if (argument.isEmpty()) {
            wynik = ExtractFileName(nazwaRaportu).toUpper();
            // Takes off a three-letter extension with its dot: "dc_rnt.rpt" gives "DC_RNT", which
            // is then renamed to "DC_RCT".
            wynik.chop(4);
            if (wynik == QLatin1String("DC_RNT"))
                wynik = QStringLiteral("DC_RCT");
        } else if (argument.toLower().contains(QLatin1String("resstrings_ids_"))) {
            wynik = PobierzTekstZasobu(argument);
        } else {
            wynik = argument;
        }
    } else if (rodzaj == QLatin1String("param")) {
        // The argument must be the full parameter name with its "@". Values of parameters sharing
        // the name are run together, and no match gives an empty text, not a failure.
        for (const parm &p : zadanie.ParamsByName) {
            if (p.name != argument)
                continue;
            if (czyParametrDaty(argument))
                wynik += FormatDateTime(format, dataParametru(p.value));
            else
                wynik += QString(p.value).remove(QLatin1Char(':'));
        }
    } else if (rodzaj == QLatin1String("data_od") || rodzaj == QLatin1String("data_do")
               || rodzaj == QLatin1String("data_teraz")) {
        // Unlike "param", these kinds neither parse the date nor use the token's format:
        // "2024,03,05 00:00" simply becomes "2024-03-05".
        const QString szukany = QLatin1Char('@') + rodzaj;
        for (const parm &p : zadanie.ParamsByName) {
            if (p.name.contains(szukany))
                wynik += p.value.left(10).replace(QLatin1Char(','), QLatin1Char('-'));
        }
    } else if (rodzaj.toLower() == QLatin1String("now")) {
        wynik = FormatDateTime(format, Date());
    } else {
        // An unknown kind gives up the whole name, so a mistyped token never shows up in it.
        throw NieudanyOpis {};
    }
    return wynik;
}

} // namespace

// A missing, unreadable or empty file gives the same empty text, on which PobierzTekstOpisuRaportu
// moves to its next source.
QString WczytajTekstPliku(const QString &sciezka)
{
    QString tekst;
    if (!FileExists(sciezka) || !rtl::ReadTextFile(sciezka, tekst, rtl::TextEncoding::Ansi))
        return {};
    return tekst;
}

// Chooses between the pattern's alternatives first and fills the tokens afterwards, so no query
// runs for the half that is dropped. The result is not cleaned for use as a file name;
// OczyscNazwePliku does that.
QString FormatujOpisRaportu(const QString &nazwaRaportu, const QString &wzor,
                            const crystal_param &zadanie, TADOConnection *polaczenie)
{
    if (wzor.isEmpty())
        return {};
    try {
        QString tekst = wzor;
        const QString alternatywa = QStringLiteral("||");
        for (const parm &p : zadanie.ParamsByName) {
            if (p.name != QLatin1String("@rdb_miesiac"))
                continue;
            // For "A||B" the value 1 keeps "B" and 0 keeps "A"; another number leaves both in. A
            // value that is no number raises an exception and the name ends up empty.
            const int wybor = StrToInt(p.value);
            const qsizetype i = tekst.indexOf(alternatywa);
            if (i >= 0 && wybor == 1)
                tekst = tekst.mid(i + 2);
            else if (i >= 0 && wybor == 0)
                tekst = tekst.left(i);
            break;
        }
        if (nazwaRaportu.contains(QLatin1String("DL_")) && tekst.contains(alternatywa))
            tekst = tekst.left(tekst.indexOf(alternatywa));

        QString wynik;
        qsizetype otwarcie;
        // Finished text moves to `wynik` and only the remainder is searched, so a "[" inside a
        // token's value is not taken for a new token. A token ends at the first "]" and cannot
        // contain one; a "[" left unclosed empties the name.
        while ((otwarcie = tekst.indexOf(QLatin1Char('['))) >= 0) {
            wynik += tekst.left(otwarcie);
            const qsizetype zamkniecie = tekst.indexOf(QLatin1Char(']'), otwarcie);
            if (zamkniecie < 0)
                return {};
            const QString token = tekst.mid(otwarcie + 1, zamkniecie - otwarcie - 1);
            tekst = tekst.mid(zamkniecie + 1);
            wynik += wartoscTokenu(token, nazwaRaportu, zadanie, polaczenie);
        }
        return wynik + tekst;
    } catch (const NieudanyOpis &) {
        return {};
    } catch (const vcl::Exception &) {
        return {};
    }
}

QString OczyscNazwePliku(const QString &tekst)
{
    // A caption or description may carry line breaks and tabs; none of them belongs in a file
    // name, and what surrounds the text would only start or end the name with "_".
    const auto zastepowany = [](QChar znak) {
        switch (znak.category()) {
        case QChar::Other_Control:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return true;
        default:
            return QStringView(u"\\\":/*?<>| ").contains(znak);
        }
    };
    // A text made up only of replaced characters leaves nothing between the two ends and gives an
    // empty name.
    qsizetype poczatek = 0, koniec = tekst.size();
    while (poczatek < koniec && zastepowany(tekst[poczatek]))
        ++poczatek;
    while (koniec > poczatek && zastepowany(tekst[koniec - 1]))
        --koniec;
    QString wynik;
    wynik.reserve(koniec - poczatek);
    for (qsizetype i = poczatek; i < koniec; ++i)
        wynik += zastepowany(tekst[i]) ? QChar(u'_') : tekst[i];
    // One pass may leave pairs behind: "____" becomes "__" and only then "_". Thus "A: B" ends as
    // "A_B".
    while (wynik.contains(QLatin1String("__")))
        wynik.replace(QLatin1String("__"), QLatin1String("_"));
    return wynik;
}

namespace repengine {

// The last four characters are cut as the extension: "ABC.rpt" gives "ABC.xml" with tag 0 and
// "ABC_tryb2.xml" with tag 2.
QString sideFilePath(const QString &sciezkaRaportu, int tag)
{
    QString sciezka = sciezkaRaportu.left(sciezkaRaportu.size() - 4);
    if (tag != 0)
        sciezka += QStringLiteral("_tryb") + QString::number(tag);
    return sciezka + QStringLiteral(".xml");
}

QString namePattern(const QStringList &linie)
{
    QString wzor;
    for (const QString &linia : linie) {
        const QString przycieta = Trim(linia);
        if (!przycieta.contains(kFormat))
            continue;
        QString reszta = przycieta.mid(kFormat.size());
        reszta.chop(3);
        wzor = Trim(reszta);
    }
    return wzor;
}

// Keys are the lines between the opening and the closing line of the first block; later blocks are
// not read. `klucze` grows over several calls, and a key already there in any letter case is
// skipped, so sub-reports can share keys.
void addTranslationKeys(const QStringList &linie, QStringList &klucze)
{
    bool blok = false;
    for (const QString &linia : linie) {
        if (!blok) {
            blok = linia.contains(kTlumaczenie);
            continue;
        }
        if (linia.contains(kKoniecKomentarza))
            return;
        // A blank line names no variable; as a key it would break the whole formula.
        if (!Trim(linia).isEmpty() && !klucze.contains(linia, Qt::CaseInsensitive))
            klucze.append(linia);
    }
}

QString translationLine(const QString &klucz, const QString &tlumaczenie)
{
    QString tekst = tlumaczenie;
    // Quotes are doubled before line breaks are replaced, as the replacement brings in quotes of
    // its own that must stay single. A text of A, a line break and B becomes "A"+chr(13)+"B".
    tekst.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    tekst.replace(QLatin1Char('\n'), QStringLiteral("\"+chr(13)+\""));
    return QStringLiteral("Shared StringVar ") + klucz + QStringLiteral(" := \"") + tekst
        + QStringLiteral("\";");
}

} // namespace repengine

namespace repengine {

namespace {

// The lines of a description text that give its name pattern and its translation keys: every
// line with the pattern marker, and the first translation block from its opening line to its
// closing one. namePattern and addTranslationKeys give the same from them as from all lines.
class MarkerLines
{
public:
    explicit MarkerLines(QStringList &linie)
        : m_linie(linie)
    { }

    // While this is true the reader must pass on every line, since a key line carries no marker to
    // find it by.
    bool blockOpen() const { return m_blok == Blok::Otwarty; }

    void add(const QString &linia)
    {
        bool potrzebna = linia.contains(kFormat);
        if (m_blok == Blok::Otwarty) {
            potrzebna = true;
            // The closing line is kept too: without it addTranslationKeys would take later pattern
            // lines for keys.
            if (linia.contains(kKoniecKomentarza))
                m_blok = Blok::Zamkniety;
        } else if (m_blok == Blok::Przed && linia.contains(kTlumaczenie)) {
            potrzebna = true;
            m_blok = Blok::Otwarty;
        }
        if (potrzebna)
            m_linie.append(linia);
    }

private:
    enum class Blok { Przed, Otwarty, Zamkniety };
    QStringList &m_linie;
    Blok m_blok = Blok::Przed;
};

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

} // namespace

// True means the file has content, even if no marker was found and `linie` is empty. False stands
// for a file that is missing, empty or failed while being read; `linie` may then be incomplete and
// is not to be used.
bool sideFileMarkerLines(const QString &sciezka, QStringList &linie)
{
    linie.clear();
    QFile plik(rtl::NativePath(sciezka));
    if (!plik.open(QIODevice::ReadOnly))
        return false;
    // Peeking leaves the bytes unread, so the wide branch still decodes the file from its very
    // start.
    const QByteArray poczatek = plik.peek(3);
    const rtl::TextEncoding kodowanie = rtl::DetectEncoding(poczatek, rtl::TextEncoding::Ansi);
    if (kodowanie == rtl::TextEncoding::Utf16LE || poczatek.startsWith("\xFE\xFF")) {
        // Wide text is a hand-written description, never a data file: read it whole.
        const QString tekst = rtl::DecodeText(plik.readAll());
        MarkerLines znaczniki(linie);
        for (const QString &linia : funkcje::splitLines(tekst))
            znaczniki.add(linia);
        return !tekst.isEmpty();
    }
    // Keeps the UTF-8 mark out of the first line; a file with nothing after it counts as empty.
    if (kodowanie == rtl::TextEncoding::Utf8)
        plik.skip(3);

    // Both markers are ASCII and begin with "/*", in UTF-8 as in the ANSI code page: outside the
    // translation block only lines holding a "/*" are decoded, so a large side file (the list
    // report's is its data file) costs one read through a small buffer.
    const auto dekoduj = [kodowanie](const char *p, qsizetype n) {
        return kodowanie == rtl::TextEncoding::Utf8
            ? QString::fromUtf8(p, n)
            : rtl::FromCP1250(QByteArray::fromRawData(p, n));
    };
    MarkerLines znaczniki(linie);
    bool cokolwiek = false;
    QByteArray bufor;
    constexpr qsizetype kKawalek = qsizetype(1) << 20;
    for (;;) {
        // The unfinished line of the previous piece stays at the front and new bytes go behind it:
        // with 20 kept and 500 read, the buffer is cut to 520. A read of 0 bytes marks the end of
        // the file.
        const qsizetype mial = bufor.size();
        bufor.resize(mial + kKawalek);
        const qint64 przeczytane = plik.read(bufor.data() + mial, kKawalek);
        if (przeczytane < 0)
            return false;
        bufor.resize(mial + qsizetype(przeczytane));
        cokolwiek = cokolwiek || przeczytane > 0;
        const bool koniec = przeczytane == 0;

        // Whole lines only; the rest waits for the next piece.
        const char *const dane = bufor.constData();
        // Ends just past the last line end, so a marker split between two pieces is seen whole in
        // the next round. At the end of the file the last line counts even without a line end. A
        // piece with no line end at all leaves 0 and the buffer grows.
        qsizetype pelne = bufor.size();
        if (!koniec) {
            while (pelne > 0 && !isLineEnd(dane[pelne - 1]))
                --pelne;
        }
        qsizetype pos = 0;
        while (pos < pelne) {
            qsizetype start = pos;
            if (!znaczniki.blockOpen()) {
                const char *gwiazdka = dane + pos;
                for (;;) {
                    gwiazdka = static_cast<const char *>(
                        std::memchr(gwiazdka, '*', size_t(dane + pelne - gwiazdka)));
                    // The first test keeps the look at the preceding byte from reaching before
                    // `pos`.
                    if (!gwiazdka || (gwiazdka > dane + pos && gwiazdka[-1] == '/'))
                        break;
                    ++gwiazdka;
                }
                if (!gwiazdka)
                    break;
                start = gwiazdka - dane;
                while (start > pos && !isLineEnd(dane[start - 1]))
                    --start;
            }
            qsizetype koniecLinii = start;
            while (koniecLinii < pelne && !isLineEnd(dane[koniecLinii]))
                ++koniecLinii;
            znaczniki.add(dekoduj(dane + start, koniecLinii - start));
            pos = koniecLinii;
            // If a piece ends between "\r" and "\n", the "\n" turns up next as an empty line. That
            // does no harm, because addTranslationKeys passes over blank lines.
            if (pos < pelne && dane[pos] == '\r' && pos + 1 < pelne && dane[pos + 1] == '\n')
                ++pos;
            ++pos;
        }
        if (koniec)
            break;
        bufor.remove(0, pelne);
    }
    return cokolwiek;
}

} // namespace repengine

namespace {

const QString kDrukujka = QStringLiteral("!drukujka");

// The lines of the (sub-)report's formula "!drukujka", each without its first two characters.
QStringList linieDrukujki(TCrpe *raport)
{
    QStringList linie = raport->FormulaByName(kDrukujka)->Formula();
    for (QString &linia : linie)
        linia = linia.mid(2);
    return linie;
}

} // namespace

// Reads the formula or the SQL of the sub-report currently selected in the component, so the
// caller sets the index first. The side file comes before both and depends only on the path and
// the report's tag.
QString PobierzTekstOpisuRaportu(const QString &sciezkaRaportu, TCrpe *raport)
{
    const QString zPliku
        = WczytajTekstPliku(repengine::sideFilePath(sciezkaRaportu, int(raport->Tag())));
    if (!zPliku.isEmpty())
        return zPliku;
    if (!raport->Formulas()->Names().contains(kDrukujka)) {
        raport->SQL()->Retrieve();
        return raport->SQL()->QueryText();
    }
    return linieDrukujki(raport).join(QLatin1Char('\n'));
}

// Returns the page count taken before any formula is changed, or 0 when it was not asked for. The
// name pattern comes from index 0 alone, the keys from all sub-reports.
unsigned PrzetlumaczRaport(TCrpe *raport, QString &wzorOpisu, crystal_param &zadanie,
                           bool liczStrony)
{
    const unsigned strony = liczStrony ? unsigned(raport->Pages()->Count()) : 0;
    wzorOpisu.clear();

    QStringList klucze;
    // The side file serves every sub-report; it is read once, and only for its markers.
    QStringList zPliku;
    const bool jestPlik = repengine::sideFileMarkerLines(
        repengine::sideFilePath(zadanie.ReportName, int(raport->Tag())), zPliku);
    TCrpeSubreports *podraporty = raport->Subreports();
    const int ile = podraporty->Count();
    for (int i = 0; i < ile; ++i) {
        podraporty->SetIndex(i);
        const QStringList linie = jestPlik
            ? zPliku
            : funkcje::splitLines(PobierzTekstOpisuRaportu(zadanie.ReportName, raport));
        if (i == 0)
            wzorOpisu = repengine::namePattern(linie);
        repengine::addTranslationKeys(linie, klucze);
    }
    // The formulas looked up and set below are those of index 0, so the selection must not stay on
    // the last sub-report.
    podraporty->SetIndex(0);
    // The list report's side file is the list's data, which names no texts: the report names
    // its own in its definition.
    if (zadanie.ReportName.contains(QLatin1String("SYS_R.rpt"))
        && raport->Formulas()->Names().contains(kDrukujka))
        repengine::addTranslationKeys(linieDrukujki(raport), klucze);

    QStringList tlumaczenia;
    for (const QString &klucz : klucze)
        tlumaczenia << repengine::translationLine(klucz, PobierzTekstZasobu(klucz));

    const QString formula = QStringLiteral("!tlumaczenie");
    if (raport->Formulas()->Names().contains(formula)) {
        // Translations prepared beforehand take precedence over the collected keys and are used
        // once: after the reset, another call with the same job builds them from the keys. With
        // neither at hand the formula keeps its text.
        if (zadanie.PrzygotowaneTlumaczenia) {
            raport->FormulaByName(formula)->SetFormula(*zadanie.PrzygotowaneTlumaczenia);
            zadanie.PrzygotowaneTlumaczenia.reset();
        } else if (!klucze.isEmpty()) {
            raport->FormulaByName(formula)->SetFormula(tlumaczenia);
        }
    }
    return strony;
}
