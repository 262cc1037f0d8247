// The generic list report end to end: the rates module's list printed through the host's engine
// slot, its columns and rows laid out on SYS_R.rpt and exported, read back by outside readers.
#include "report/repengine/report_layout.h"

#include "host/core/libraries.h"
#include "platform/crpe/crpe.h"
#include "platform/vcl/comctrls.h"
#include "tests/modules/minrates/minrates_fixture.h"
#include "tests/ramka/stand_in_repengine.h"

#include <QProcess>
#include <QRegularExpression>

#include <freexl.h>
#include <pugixml.hpp>

namespace {

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

class ListReport : public km::test::ModulFixture
{
protected:
    // Prints the rate list in the host and gives what reached the engine.
    StandInEngineCall printRateList()
    {
        EXPECT_TRUE(QFile::copy(QStringLiteral(KM_STAND_IN_ENGINE_SO),
                                host.FilePath(QStringLiteral("repengine.so"))));
        HMODULE engine = host::LoadHostLibrary(QStringLiteral("repengine.dll"));
        EXPECT_NE(engine, nullptr);
        auto lastCall
            = reinterpret_cast<StandInLastCallFn>(GetProcAddress(engine, "stand_in_last_call"));

        TForm *list = OtworzZHosta();
        EXPECT_NE(list, nullptr);
        auto *frame = Komponent<TFrame>(list, "lista_stawka_minimalna_frame");
        auto *onlyCurrent = Komponent<TCheckBox>(frame, "TylkoAktualneCK");
        onlyCurrent->SetChecked(false);
        km::test::ModalResponder chooser(QStringLiteral("print_preview"), [](vcl::modal::Window &w) {
            static_cast<TControl *>(w.Form->FindComponent(QStringLiteral("print_preview_button")))
                ->Click();
        });
        Komponent<TToolButton>(frame, "podglad")->Click();
        Application->ProcessMessages();
        return *lastCall();
    }
};

TEST_F(ListReport, TheRateListLaidOutAndExportedToPdfAndXls)
{
    // Enough rates for several pages.
    for (int i = 0; i < 90; ++i)
        Wykonaj(QStringLiteral("insert into RozStawkaMinimalna (id_p, id_f, data_od, kwota, waluta, "
                               "tools_kod) values (10, 1, %1, %2, 'EUR', 0)")
                    .arg(Dzien(2023, 1, 1) + i)
                    .arg(10 + i));
    const StandInEngineCall call = printRateList();
    ASSERT_EQ(call.calls, 1);
    ASSERT_TRUE(call.dataFileExisted);
    const crystal_param &job = call.job;

    // The list's data file as the engine read it.
    const QString dataFile = host.FilePath(QStringLiteral("dane/Raporty/SYS_R.xml"));
    {
        QFile f(dataFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(call.dataFile);
    }
    pugi::xml_document data;
    ASSERT_TRUE(data.load_buffer(call.dataFile.constData(), size_t(call.dataFile.size())));
    std::vector<QStringList> rows;
    int columns = 0;
    for (const field_info &f : job.Pola)
        columns += f.nazwa.startsWith(QLatin1String("pole"));
    for (pugi::xml_node row : data.child("xml").children("row")) {
        QStringList values;
        for (int k = 1; k <= columns; ++k)
            values << QString::fromUtf8(row.child(("pole" + std::to_string(k)).c_str()).text().get());
        rows.push_back(values);
    }
    ASSERT_GT(rows.size(), 90u);
    ASSERT_GE(columns, 4);

    TCrpe raport(nullptr);
    raport.SetReportName(job.ReportName);
    for (const parm &p : job.ParamsByName)
        raport.ParamByName(p.name)->SetCurrentValue(p.value);
    UkladRaportuListy(&raport, false, job, true);

    const QString pdf = host.FilePath(QStringLiteral("lista.pdf"));
    raport.ExportOptions()->SetFileType(etPDF);
    raport.ExportOptions()->SetFileName(pdf);
    ASSERT_TRUE(raport.Export());
    const int pages = raport.Pages()->Count();
    ASSERT_GT(pages, 1);
    const QString title = job.ParamsByName[2].value;
    QString all;
    for (int p = 1; p <= pages; ++p) {
        SCOPED_TRACE(p);
        const QString page = run(QStringLiteral("pdftotext"),
                                 { QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(p),
                                   QStringLiteral("-l"), QString::number(p), pdf, QStringLiteral("-") });
        EXPECT_TRUE(page.contains(title)) << "page header";
        EXPECT_TRUE(page.contains(job.Pola[0].tytul)) << "column captions";
        EXPECT_TRUE(page.contains(QStringLiteral("Strona %1 z %2").arg(p).arg(pages)))
            << "page footer";
        all += page;
    }
    for (const QStringList &row : rows)
        for (const QString &value : row)
            ASSERT_TRUE(all.contains(value)) << value.toStdString();
    EXPECT_TRUE(all.contains(QString::fromUtf8("Kierowca, grupa 4 (współczynnik 120M)")));

    const QString xls = host.FilePath(QStringLiteral("lista.xls"));
    raport.ExportOptions()->SetFileType(etExcel);
    raport.ExportOptions()->SetFileName(xls);
    ASSERT_TRUE(raport.Export());
    const void *h = nullptr;
    ASSERT_EQ(freexl_open(xls.toUtf8().constData(), &h), FREEXL_OK);
    ASSERT_EQ(freexl_select_active_worksheet(h, 0), FREEXL_OK);
    unsigned rowCount = 0;
    unsigned short colCount = 0;
    ASSERT_EQ(freexl_worksheet_dimensions(h, &rowCount, &colCount), FREEXL_OK);
    QStringList cells;
    for (unsigned r = 0; r < rowCount; ++r) {
        QStringList line;
        for (unsigned short c = 0; c < colCount; ++c) {
            FreeXL_CellValue v;
            ASSERT_EQ(freexl_get_cell_value(h, r, c, &v), FREEXL_OK);
            if (v.type == FREEXL_CELL_SST_TEXT || v.type == FREEXL_CELL_TEXT)
                line << QString::fromUtf8(v.value.text_value);
            else if (v.type == FREEXL_CELL_DOUBLE || v.type == FREEXL_CELL_INT)
                line << QString::number(v.type == FREEXL_CELL_INT ? double(v.value.int_value)
                                                                   : v.value.double_value);
        }
        cells << line.join(QLatin1Char('|'));
    }
    freexl_close(h);
    const QString sheet = cells.join(QLatin1Char('\n'));
    for (const QStringList &row : rows)
        for (const QString &value : row)
            ASSERT_TRUE(sheet.contains(value) || sheet.contains(QString(value).replace(u',', u'.')))
                << value.toStdString();
    EXPECT_TRUE(sheet.contains(QString::fromUtf8("współczynnik")));
}

} // namespace
