// The ADO error block of the upgrade log, the library's own file version and the version
// history.
#include "upgrade/ust_aktu_frame.h"

#include "platform/ado/adodb.h"
#include "platform/rtl/sysutils.h"
#include "platform/win/version.h"

#include <QFileInfo>
#include <vector>

namespace {

// A statement as the log may show it: cut to 255 characters, and never a password.
QString polecenieDoLogu(const QString &polecenie)
{
    // A text of 300 characters becomes its first 255 and " ...", 259 in all. One of exactly 255
    // stays whole.
    QString wynik
        = polecenie.size() > 255 ? polecenie.left(255) + QStringLiteral(" ...") : polecenie;
    // Compared in lower case because SQL names may be written in any case. A match replaces the
    // whole text, not just the word found.
    const QString male = wynik.toLower();
    if (male.contains(QLatin1String("sp_password")) || male.contains(QLatin1String("sp_addlogin")))
        wynik = QStringLiteral("Zmienione ze względów bezpieczeństwa");
    return wynik;
}

} // namespace

// Turns the connection's collected errors into log lines appended to log_. It also has a side
// effect on the run: a lock error sets bazaZajeta.
void Tust_aktu_frame::ZapiszBledyADO(
    TADOConnection *polaczenie_, const QString &polecenie, int kodBledu, QStringList &log_)
{
    TADOErrors *bledy = polaczenie_->Errors();
    // Without provider errors nothing is written, not even the number in kodBledu.
    if (bledy->Count() == 0)
        return;
    const QString tekst = polecenieDoLogu(polecenie);

    // Zero means there is no number to report, and the line is left out.
    if (kodBledu != 0)
        log_.append(
            QStringLiteral("Error Number: ;") + QString::number(kodBledu) + QStringLiteral(";"));

    // Pairs the provider's property names, which must match exactly, with the labels the log
    // prints for them.
    static const std::vector<std::pair<QString, QString>> wlasciwosci = {
        { QStringLiteral("Application Name"), QStringLiteral("Aplication Name: ;") },
        { QStringLiteral("User Name"), QStringLiteral("User Name: ;") },
        { QStringLiteral("Server Name"), QStringLiteral("Server: ;") },
        { QStringLiteral("Workstation ID"), QStringLiteral("Workstation ;") },
        { QStringLiteral("Provider Version"), QStringLiteral("Version ;") },
    };
    const auto props = polaczenie_->Properties();
    // The lines follow the connection's properties from last to first, not the order of the table
    // above.
    for (qsizetype i = props.size() - 1; i >= 0; --i) {
        for (const auto &[nazwa, etykieta] : wlasciwosci) {
            if (props[i].Name == nazwa)
                log_.append(etykieta + VarToStr(props[i].Value) + QStringLiteral(";"));
        }
    }

    // Taken once, so all errors of the block carry the same time. In this format "nn" stands for
    // minutes.
    const QString czas = FormatDateTime(QStringLiteral("dd-MM-yyyy hh:nn"), Now());
    for (int i = bledy->Count() - 1; i >= 0; --i) {
        const TADOError &b = bledy->Item(i);
        // One such error anywhere in the collection is enough. The flag is never cleared here.
        if (b.NativeError == 1205)
            bazaZajeta = true;
        log_.append(QStringLiteral(";Command: ;") + tekst + QStringLiteral(";"));
        log_.append(QStringLiteral(";Date and Time: ;") + czas + QStringLiteral(";"));
        log_.append(QStringLiteral(";Description: ;") + b.Description + QStringLiteral(";"));
        log_.append(QStringLiteral(";Number: ;") + QString::number(b.Number) + QStringLiteral(";"));
        log_.append(
            QStringLiteral(";Native: ;") + QString::number(b.NativeError) + QStringLiteral(";"));
        log_.append(QStringLiteral(";Source: ;") + b.Source + QStringLiteral(";"));
        log_.append(QStringLiteral(";State: ;") + b.SQLState + QStringLiteral(";"));
        log_.append(QStringLiteral(";HelpFile: ;") + b.HelpFile + QStringLiteral(";"));
        log_.append(QStringLiteral(";HelpContext: ;") + QString::number(b.HelpContext)
            + QStringLiteral(";"));
    }
}

// Returns the FileVersion text of a library file. An empty result means the file or its version
// text could not be read, while "-1" means it has no version data, and the caller treats the two
// differently.
QString WersjaPlikuBiblioteki(const QString &sciezka)
{
    if (!QFileInfo(sciezka).isFile())
        return {};
    DWORD uchwyt = 0;
    const DWORD rozmiar = GetFileVersionInfoSize(sciezka, &uchwyt);
    if (rozmiar == 0)
        return QStringLiteral("-1");
    // The values VerQueryValue returns point into this buffer, so it has to live until the text is
    // copied at the end.
    QByteArray dane(qsizetype(rozmiar), '\0');
    if (!GetFileVersionInfo(sciezka, uchwyt, rozmiar, dane.data()))
        return {};
    void *wartosc = nullptr;
    UINT dlugosc = 0;
    if (!VerQueryValue(
            dane.constData(), QStringLiteral("\\VarFileInfo\\Translation"), &wartosc, &dlugosc)
        || dlugosc < 4)
        return {};
    // Only the first language and code page pair is used, which is why at least 4 bytes are
    // required above.
    const DWORD tlumaczenie = *static_cast<const DWORD *>(wartosc);
    // The low word is the language and the high word the code page, four hex digits each:
    // 0x04E20415 gives "041504e2".
    const QString klucz = QStringLiteral("\\StringFileInfo\\%1%2\\FileVersion")
                              .arg(LOWORD(tlumaczenie), 4, 16, QLatin1Char('0'))
                              .arg(HIWORD(tlumaczenie), 4, 16, QLatin1Char('0'));
    if (!VerQueryValue(dane.constData(), klucz, &wartosc, &dlugosc) || !wartosc)
        return {};
    return QString::fromUtf16(
        static_cast<const char16_t *>(wartosc), dlugosc > 0 ? qsizetype(dlugosc) - 1 : 0);
}

// Adds this library's file version to the newest history row. It returns true even when the
// version or the update fails, so it never stops an upgrade.
bool Tust_aktu_frame::AktualizujInstalVerOld()
{
    const QString wersja = WersjaPlikuBiblioteki(SciezkaBiblioteki(*this));
    // Only an empty version skips the update. The "-1" of a file without version data is written
    // to the history like any other.
    if (wersja.isEmpty()) {
        log.append(QStringLiteral(
            "AktualizujInstalVerOld problem - Można jednak kontynuować aktualizację."));
        return true;
    }
    try {
        polaczenie->Execute(QStringLiteral("update ustawienia \nset wartosc = wartosc || ' * ")
            + QString(wersja).replace(u'\'', QStringLiteral("''"))
            + QStringLiteral("' \nwhere co like 'ver_instal_old' || cast( \n"
                             "\t\t(select max(cast((substr(co, 15, length(co)-14)) as integer)) \n"
                             "\t\tfrom ustawienia \n"
                             "\t\twhere co like 'ver_instal_old%') \n"
                             "\t\tas varchar(15))"));
    } catch (const EOleException &) {
        // The history is a note; the upgrade goes on without it.
    }
    return true;
}
