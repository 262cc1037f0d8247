#include "ramka/column_width_fit.h"

#include "tests/ramka/list_fixture.h"

#include "platform/ado/db.h"
#include "platform/rtl/sysutils.h"

#include <QFontMetrics>

using namespace ramka;

namespace {

QString cellText(TField *p)
{
    if (auto *liczba = qobject_cast<TNumericField *>(p);
        liczba && !qobject_cast<TIntegerField *>(p))
        return FormatFloat(liczba->DisplayFormat(), p->AsFloat());
    if (auto *data = qobject_cast<TDateTimeField *>(p))
        return FormatDateTime(data->DisplayFormat(), p->AsDateTime());
    return p->AsString();
}

// Every visible row's text laid out, as the fitting did it before it measured each value once.
int widestByRows(TDataSet *ds, TField *f, const QFont &font, int start, int extra)
{
    const QFontMetrics metrics(font);
    int width = start;
    for (ds->First(); !ds->Eof(); ds->Next())
        if (!f->IsNull())
            width = std::max(width, metrics.horizontalAdvance(cellText(f)) + extra);
    return width;
}

class WidthFit : public ListFixture
{
};

// Kerning and joining pairs (AV, To, fi, ffi), Polish letters, repeated and null values, numbers
// of both signs in display formats (measured by their extremes), dates with a time of day shown
// with and without it, a filtered row set; texts as the frames show them and texts of the
// caller's own.
TEST_F(WidthFit, WidestTextOfTheVisibleRowsAsLayingOutEachRowGivesIt)
{
    exec(
        "create table t (id int, nazwa nvarchar(50), kwota money, data datetime, kod nvarchar(20), "
        "para nvarchar(20))");
    const char *names[] = { "AVATAR", "Tomasz", "office", "Łódź", "ŻÓŁW", "Wąwóz", "fi", "Ta Ta",
        "iiiiiiiiiiii", "WWW", "a\tb", "e\xCC\x81tude", "\xF0\x9F\x98\x80!" };
    int id = 0;
    for (int round = 0; round < 3; ++round)
        for (const char *n : names) {
            ++id;
            // Every text of "para" kerns, so its widest is narrower than its letters.
            exec(QString("insert into t values (%1, %2, %3, %4, %5, '%6')")
                     .arg(id % 4 ? id : -id * 1000)
                     .arg(id % 7 == 0 ? QString("null") : "'" + QString::fromUtf8(n) + "'")
                     .arg(id % 5 == 0
                             ? QString("null")
                             : QString::number((id % 3 ? 1 : -0.01) * id * id * 1234.567, 'f', 2))
                     .arg(45000 + id / 4 + (id % 4) * 0.2)
                     .arg(QString("'ZL/%1/%2'").arg(2020 + id % 3).arg(id * 37, 6, 10, QChar('0')))
                     .arg(id % 2 ? "To AVA" : "AT 7,7"));
        }
    auto q = query("select * from t");
    for (const char *moneyFormat : { "#,##0.00", ",0.0000", "0.0#" })
        // The lists' own face kerns digits next to the decimal comma ("7,").
        for (const char *family : { "", "Tahoma" })
            for (bool bold : { false, true })
                for (const char *dateFormat : { "yyyy-mm-dd", "dd.mm.yyyy hh:nn", "" }) {
                    static_cast<TNumericField *>(q->FieldByName("kwota"))
                        ->SetDisplayFormat(moneyFormat);
                    static_cast<TDateTimeField *>(q->FieldByName("data"))
                        ->SetDisplayFormat(dateFormat);
                    for (const char *filter : { "", "id > 10 and id < 30" }) {
                        q->SetFilter(filter);
                        q->SetFiltered(*filter != 0);
                        QFont font;
                        if (*family) {
                            font.setFamily(family);
                            font.setPointSize(8);
                        }
                        font.setBold(bold);
                        std::vector<WidthFitColumn> columns;
                        for (const char *name : { "nazwa", "kwota", "data", "kod", "id", "para" }) {
                            TField *f = q->FieldByName(name);
                            WidthFitColumn c { f, 50, 15 };
                            if (auto *d = qobject_cast<TDateTimeField *>(f))
                                c.wholeDays = !showsTimeOfDay(d->DisplayFormat());
                            columns.push_back(c);
                        }
                        columns.push_back({ nullptr, 33, 15 });
                        std::vector<WidthFitColumn> own = columns;
                        fitColumnWidths(q.get(), columns, font);
                        fitColumnWidths(q.get(), own, font, cellText);
                        columns.insert(columns.end(), own.begin(), own.end());
                        for (const WidthFitColumn &c : columns) {
                            if (!c.field) {
                                EXPECT_EQ(c.width, 33);
                                continue;
                            }
                            EXPECT_EQ(c.width, widestByRows(q.get(), c.field, font, 50, 15))
                                << c.field->FieldName().toStdString() << " bold " << bold
                                << " format " << dateFormat << " money " << moneyFormat << " font "
                                << family << " filter " << filter;
                        }
                    }
                }
}

// A field with a display-text handler is painted with the handler's text, so that text is what
// is fitted: codes shown as names, a text made from other fields of the row, a number or a date
// shown in words.
TEST_F(WidthFit, AFieldWithADisplayTextHandlerIsFittedToTheHandlersText)
{
    exec(
        "create table s (id int, kod nvarchar(5), nazwa nvarchar(40), kwota money, data datetime)");
    exec("insert into s values (1, 'A', 'Kowalski', 12.5, 45000), (2, 'B', 'Wiśniewska-Nowak', "
         "-3, 45001.5), (3, 'A', 'Nowak', null, null), (4, null, 'Zieliński', 1000000, 45002), "
         "(5, 'B', 'Lis', 7, 45003)");
    auto q = query("select * from s");
    TField *nazwa = q->FieldByName("nazwa");
    const struct
    {
        const char *field;
        TFieldGetTextEvent handler;
    } cases[] = {
        { "kod",
            [](TField *f, QString &text, bool) {
                text = f->AsString() == "A" ? "Aktywny kierowca" : "Były pracownik firmy";
            } },
        { "kod",
            [nazwa](TField *f, QString &text, bool) { text = f->AsString() + nazwa->AsString(); } },
        { "id",
            [](TField *f, QString &text, bool) { text = QString(f->AsInteger(), QChar('W')); } },
        { "kwota",
            [](TField *f, QString &text, bool) { text = f->AsFloat() < 0 ? "niedopłata" : "i"; } },
        { "data", [](TField *, QString &text, bool) { text = "dzień wolny od pracy"; } },
    };
    const QFont font;
    const QFontMetrics metrics(font);
    for (const auto &c : cases) {
        TField *f = q->FieldByName(c.field);
        f->OnGetText = c.handler;
        int expected = 50;
        for (q->First(); !q->Eof(); q->Next())
            if (!f->IsNull())
                expected = std::max(expected, metrics.horizontalAdvance(f->DisplayText()) + 15);
        std::vector<WidthFitColumn> columns { { f, 50, 15 } };
        fitColumnWidths(q.get(), columns, font);
        EXPECT_EQ(columns[0].width, expected) << c.field;
        f->OnGetText = nullptr;
    }
}

TEST(WidthFitRules, DateFormatsWithATimeOfDayAreTold)
{
    for (const char *f : { "yyyy-mm-dd", "dd.mm.yyyy", "dddd d mmmm", "yy/mm" })
        EXPECT_FALSE(showsTimeOfDay(f)) << f;
    for (const char *f : { "", "c", "hh:nn", "yyyy-mm-dd hh:nn:ss", "t", "zzz" })
        EXPECT_TRUE(showsTimeOfDay(f)) << f;
}

} // namespace
