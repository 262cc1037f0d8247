/*
 * Reads the export options of the reports from an XML file into a map by report name and answers
 * for one report at a time. A lookup reloads the file, falls back to built-in defaults when the
 * report is not listed, and otherwise adjusts the entry found to the user's language before
 * returning a copy.
 */
#include "report/repengine/export_config.h"

#include "funkcje/edition.h"
#include "funkcje/host_settings.h"
#include "platform/rtl/hostpath.h"
#include "platform/rtl/sysutils.h"

#include <QFile>

#include <pugixml.hpp>

namespace {

// The options table of the last lookup; only a lookup touches it, on the UI thread.
std::map<QString, TInfo> &tabelaOpcji()
{
    static std::map<QString, TInfo> tabela;
    return tabela;
}

QString tekstDziecka(const pugi::xml_node &wezel, const char *nazwa)
{
    return QString::fromUtf8(wezel.child(nazwa).text().as_string());
}

} // namespace

TInfo CzytajTInfo(const pugi::xml_node &wezel)
{
    TInfo info = TInfo::Pusty();
    if (QLatin1String(wezel.name()) != QLatin1String("TInfo"))
        return info;
    // A missing child reads as empty text, 0 or false, so a format the element leaves out stays
    // hidden.
    info.NazwaRaportu = tekstDziecka(wezel, "NazwaRaportu");
    info.XLS = wezel.child("XLS").text().as_int();
    info.CSV = wezel.child("CSV").text().as_int();
    info.HTML = wezel.child("HTML").text().as_bool();
    info.XML = wezel.child("XML").text().as_bool();
    info.RTF = wezel.child("RTF").text().as_int();
    info.PHPFOncePerReport = wezel.child("PHPFOncePerReport").text().as_bool();
    return info;
}

std::map<QString, TInfo> WczytajExportConfig()
{
    std::map<QString, TInfo> wynik;
    const QString sciezka = rtl::HostPath(QStringLiteral("dane\\Raporty\\ExportConfig.xml"));
    if (!FileExists(sciezka))
        return wynik;
    pugi::xml_document dokument;
    if (!dokument.load_file(QFile::encodeName(sciezka).constData()))
        return wynik;
    for (const pugi::xpath_node &wezel : dokument.select_nodes("/Raporty/TInfo")) {
        TInfo info = CzytajTInfo(wezel.node());
        wynik.insert_or_assign(info.NazwaRaportu, std::move(info));
    }
    return wynik;
}

TInfo PobierzOpcjeEksportu(const QString &nazwaRaportu)
{
    // Only the name asked for is put in capitals; names from the file are compared as written, so
    // an entry is found only when it is spelled in capitals there.
    const QString klucz = nazwaRaportu.toUpper();
    TInfo domyslne;
    if (CzyAplikacjaQEV())
        domyslne.RTF = 1;

    auto &tabela = tabelaOpcji();
    tabela.clear();
    tabela = WczytajExportConfig();
    const auto it = tabela.find(klucz);
    if (it == tabela.end())
        return domyslne;

    TInfo info = it->second;
    const int32_t csvWczytany = info.CSV;
    // -1 and 1 both mean shown; callers get 1.
    if (info.XLS == -1)
        info.XLS = 1;
    if (info.CSV == -1)
        info.CSV = 1;
    // Excel export is offered only to Polish-language users; CSV stands in for it.
    if (PobierzKluczJezyka() != QLatin1String("pl")) {
        // CSV must itself be non-zero in the file: XLS 1 with CSV 0 leaves both hidden for a user
        // of another language.
        if (csvWczytany != 0 && info.XLS != 0)
            info.CSV = 1;
        info.XLS = 0;
    }
    return info;
}
