#include "report/repengine/export_report.h"

#include "platform/rtl/hooks.h"
#include "tests/support/host_fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QByteArray Czytaj(const QString &plik)
{
    QFile f(plik);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Zapisz(const QString &plik, const QByteArray &tresc)
{
    QFile f(plik);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(tresc);
}

// A PDF of n pages, each with its text.
void Pdf(const QString &plik, const QString &tekst, int strony)
{
    QPdfWriter pdf(plik);
    QPainter p(&pdf);
    for (int i = 0; i < strony; ++i) {
        if (i > 0)
            pdf.newPage();
        p.drawText(200, 200, u"%1 %2"_s.arg(tekst).arg(i + 1));
    }
}

QString Tekst(const QString &pdf)
{
    QProcess p;
    p.start(u"pdftotext"_s, {pdf, u"-"_s});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

TEST(ExportNames, SuffixBeforeTheExtension)
{
    const struct
    {
        QString nazwa, przyrostek, wynik;
    } przypadki[] = {
        {u"D:\\a\\rap.pdf"_s, u"_RWU"_s, u"D:\\a\\rap_RWU.pdf"_s},
        {u"x.pdf.pdf"_s, u"_RWU"_s, u"x_RWU.pdf_RWU.pdf"_s},
        {u"raport"_s, u"_RWU"_s, u"raport_RWU"_s},
        {u"D:\\a\\rap.pdf"_s, QString(), u"D:\\a\\rap.pdf"_s},
    };
    for (const auto &p : przypadki)
        EXPECT_EQ(WstawPrzyrostek(p.nazwa, p.przyrostek), p.wynik) << p.nazwa.toStdString();

    EXPECT_EQ(NazwaCzesci(u"C:\\r\\ROZ_RMKPP_2024.pdf"_s, u"_RON"_s), u"C:\\r\\ROZ_RMKPP_RON_2024.pdf"_s);
    EXPECT_EQ(NazwaCzesci(u"C:\\r\\karta.pdf"_s, u"_RON"_s), u"C:\\r\\karta_RON.pdf"_s);
}

TEST(ExportNames, FormatsOutsideTheTableArePdf)
{
    EXPECT_STREQ(PobierzFormatEksportu(7).rozszerzenie, "pdf");
    EXPECT_EQ(PobierzFormatEksportu(7).typ, 0);
    EXPECT_STREQ(PobierzFormatEksportu(2).rozszerzenie, "csv");
    EXPECT_EQ(PobierzFormatEksportu(2).typ, 12);
    EXPECT_EQ(RozdzielPliki(u"a.xls@;$a_RWU.xls@;$a_RON.xls"_s),
              (QStringList{u"a.xls"_s, u"a_RWU.xls"_s, u"a_RON.xls"_s}));
    EXPECT_TRUE(RozdzielPliki(QString()).isEmpty());
}

class ExportFiles : public km::test::HostFixture
{
protected:
    QString Plik(const QString &nazwa) { return host.FilePath(nazwa); }
};

TEST_F(ExportFiles, FreeNameCountsPastExistingFiles)
{
    const QString r = Plik(u"r.pdf"_s);
    EXPECT_EQ(WolnaNazwaPliku(r), r);
    Zapisz(r, "x");
    Zapisz(Plik(u"r_1.pdf"_s), "x");
    EXPECT_EQ(WolnaNazwaPliku(r), Plik(u"r_2.pdf"_s));
    // The system's own separators are kept as they are.
    EXPECT_EQ(WolnaNazwaPliku(host.Path() + u"\\r.pdf"_s), host.Path() + u"\\r_2.pdf"_s);
}

TEST_F(ExportFiles, CsvTabsBecomeSemicolons)
{
    const QByteArray bom = "\xEF\xBB\xBF";
    const struct
    {
        bool pustePole;
        QByteArray przed, po;
    } przypadki[] = {
        {true, "a\t\" \"\" \"\tb\r\n", "a;b\r\n"},
        {true, "a\tb\tc\r\nd\te\r\n", "a;b;c\r\nd;e\r\n"},
        // The parts get only the second rule.
        {false, "a\t\" \"\" \"\tb\r\n", "a;\" \"\" \";b\r\n"},
        {true, "zażółć\tgęślą\r\n", "zażółć;gęślą\r\n"},
    };
    for (const auto &p : przypadki) {
        const QString plik = Plik(u"r.csv"_s);
        Zapisz(plik, bom + p.przed);
        ASSERT_TRUE(PrzepiszCsv(plik, p.pustePole));
        EXPECT_EQ(Czytaj(plik), bom + p.po) << p.przed.toStdString();
    }
    EXPECT_FALSE(PrzepiszCsv(Plik(u"brak.csv"_s), true));
}

TEST_F(ExportFiles, PartsJoinBehindTheMainPdf)
{
    const QString glowny = Plik(u"karta.pdf"_s), rwu = Plik(u"karta_RWU.pdf"_s),
                  ron = Plik(u"karta_RON.pdf"_s);
    Pdf(glowny, u"Glowny"_s, 2);
    Pdf(rwu, u"Wniosek"_s, 1);
    Pdf(ron, u"Zaswiadczenie"_s, 1);
    ASSERT_TRUE(PolaczPdf(glowny, {rwu, ron}));
    EXPECT_EQ(Tekst(glowny), u"Glowny 1 Glowny 2 Wniosek 1 Zaswiadczenie 1"_s);
    EXPECT_FALSE(QFile::exists(glowny + u"tmp"_s));
    EXPECT_TRUE(PolaczPdf(glowny, {})); // nothing to join
}

TEST_F(ExportFiles, AFailedJoinLeavesEveryFileAsExported)
{
    const QString glowny = Plik(u"karta.pdf"_s), rwu = Plik(u"karta_RWU.pdf"_s);
    Pdf(glowny, u"Glowny"_s, 1);
    Zapisz(rwu, "not a pdf");
    const QByteArray przed = Czytaj(glowny);
    EXPECT_FALSE(PolaczPdf(glowny, {rwu}));
    EXPECT_EQ(Czytaj(glowny), przed);
    EXPECT_EQ(Czytaj(rwu), "not a pdf");
    EXPECT_FALSE(QFile::exists(glowny + u"tmp"_s));
}

TEST_F(ExportFiles, AJoinPastItsLimitIsEndedAndItsHalfFileDropped)
{
    // A join tool that writes half a file and then hangs.
    const QString narzedzia = Plik(u"narzedzia"_s);
    QDir().mkpath(narzedzia);
    const QString qpdf = narzedzia + u"/qpdf"_s;
    Zapisz(qpdf, "#!/bin/sh\nfor a; do wynik=\"$a\"; done\nprintf '%%PDF-1.4 half' > \"$wynik\"\n"
                 "exec sleep 60\n");
    QFile::setPermissions(qpdf, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray sciezka = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(narzedzia));

    const QString glowny = Plik(u"karta.pdf"_s), rwu = Plik(u"karta_RWU.pdf"_s);
    Pdf(glowny, u"Glowny"_s, 1);
    Pdf(rwu, u"Wniosek"_s, 1);
    const QByteArray przed = Czytaj(glowny);
    rtl::VirtualTime czas;
    // Each half-second step of the wait returns once the tool has written its half file.
    const auto sen = rtl::hooks::setSleep([&](unsigned) {
        QElapsedTimer straz;
        straz.start();
        while (!QFile::exists(glowny + u"tmp"_s) && straz.elapsed() < 20000)
            QThread::yieldCurrentThread();
    });
    EXPECT_FALSE(PolaczPdf(glowny, {rwu}));
    rtl::hooks::setSleep(sen);
    qputenv("PATH", sciezka);

    EXPECT_EQ(Czytaj(glowny), przed);
    EXPECT_TRUE(QFile::exists(rwu));
    EXPECT_FALSE(QFile::exists(glowny + u"tmp"_s));
}

} // namespace
