#include "upgrade/ust_aktu_frame.h"

#include "upgrade/polecenia.h"
#include "upgrade/tabela_stanow.h"
#include "upgrade/tlumaczenia.h"
#include "upgrade/tlumaczenia_form.h"

#include "platform/ado/adodb.h"
#include "platform/rtl/hostpath.h"
#include "platform/rtl/shared_file.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/textfile.h"
#include "platform/win/library.h"

#include <cerrno>
#include <memory>

#define AKTU_EXPORT __attribute__((visibility("default")))

extern "C" {
AKTU_EXPORT Tust_aktu_frame *_ust_aktu_frame = nullptr;
AKTU_EXPORT Ttlumaczenia_form *_tlumaczenia_form = nullptr;
}

namespace {

const char *const staraWersjaAktualizacji = "4.5.001";
const char *const staryReleaseAktualizacji = "07";
const char *const nowaWersjaAktualizacji = "4.5.001";
const char *const nowyReleaseAktualizacji = "08";

// The run the library owns: the one the last _AktuExecuteDll call created. It goes with the
// library (at process end, as the library is never unloaded earlier); its destructor clears
// _ust_aktu_frame.
std::unique_ptr<Tust_aktu_frame> biezacyPrzebieg;

QString podkreslenia(const QByteArray &wersja)
{
    return QString::fromLatin1(wersja).replace(u'.', u'_');
}

QString czescRelease(const QString &prefiks, const QByteArray &release)
{
    return release.isEmpty() ? QString() : prefiks + QString::fromLatin1(release);
}

const QString bladAktualizacji
    = QStringLiteral("Błąd aktualizacji struktury bazy\nSzczegóły w logu aktualizacji.");
const QString bazaUzywana
    = QStringLiteral("Baza danych jest używana przez inny program. Zamknij programy, które z niej "
                     "korzystają, i uruchom aktualizację ponownie.");

} // namespace

Tust_aktu_frame::Tust_aktu_frame()
    : staraWersja(staraWersjaAktualizacji)
    , nowaWersja(nowaWersjaAktualizacji)
    , staryRelease(staryReleaseAktualizacji)
    , nowyRelease(nowyReleaseAktualizacji)
{
    nazwaTabeliStanow = QStringLiteral("a") + podkreslenia(nowaWersja)
        + czescRelease(QStringLiteral("_r"), nowyRelease);
    nazwaPliku = QStringLiteral("aktualizacja_") + podkreslenia(staraWersja) + QStringLiteral("_")
        + podkreslenia(nowaWersja) + czescRelease(QStringLiteral("_r"), nowyRelease)
        + QStringLiteral(".dll");
    _ust_aktu_frame = this;
}

Tust_aktu_frame::~Tust_aktu_frame()
{
    if (_ust_aktu_frame == this)
        _ust_aktu_frame = nullptr;
}

void Tust_aktu_frame::Postep(int procent)
{
    if (postep)
        postep(procent);
}

QString SciezkaBiblioteki(const Tust_aktu_frame &run)
{
    // The library's own file on this system: the same stem with the shared-library suffix.
    return rtl::HostPath(
        QStringLiteral("aktualizacje\\") + ChangeFileExt(run.nazwaPliku, QStringLiteral(".so")));
}

QString NieZwyklyPlik(const QString &sciezka)
{
    return QStringLiteral("Nie zapisano pliku %1: to nie jest zwykły plik (to dowiązanie, folder "
                          "albo plik specjalny). Administrator powinien go usunąć.")
        .arg(rtl::NativePath(sciezka));
}

QString Tust_aktu_frame::SciezkaLogu() const
{
    return rtl::HostPath(QStringLiteral("aktualizacje\\aktu_") + QString::fromLatin1(nowaWersja)
        + czescRelease(QStringLiteral("_r"), nowyRelease) + QStringLiteral(".log"));
}

bool Tust_aktu_frame::ZapiszLog()
{
    // Each line ends with CR LF; a line feed inside a line stays as it is.
    QString tekst;
    for (const QString &linia : log)
        tekst += linia + QStringLiteral("\r\n");
    return rtl::WriteTextFile(SciezkaLogu(), tekst, rtl::TextEncoding::Ansi);
}

bool Tust_aktu_frame::Wykonaj(TADOConnection *polaczenie_, TPostepAktualizacji postep_,
    bool wszystkieJezyki, int nieuzywany2_)
{
    postep = postep_;
    nieuzywany2 = nieuzywany2_;
    polaczenie = polaczenie_;

    wersjaBazy = CzytajWartoscUstawienia(QStringLiteral("ver_instal"));
    releaseBazy = CzytajWartoscUstawienia(QStringLiteral("release"));

    // Steps 4 and 5 write the new pair before the translations put the old one back, and the
    // state table goes last: a database at the new pair that still has the table was left by
    // an interrupted run of this library, which the next run finishes.
    const bool staraPara = wersjaBazy == QString::fromLatin1(staraWersja)
        && releaseBazy == QString::fromLatin1(staryRelease);
    const bool przerwana = !staraPara && wersjaBazy == QString::fromLatin1(nowaWersja)
        && releaseBazy == QString::fromLatin1(nowyRelease) && TabelaStanowIstnieje();
    bool wynik = false;
    if (staraPara || przerwana) {
        wynik = AktualizujBaze(wszystkieJezyki);
    } else {
        wersjaOdrzucona = true;
        komunikat = QStringLiteral("Zła wersja aktualizacji. Aktualizacja dla wersji bazy: ")
            + QString::fromLatin1(staraWersja) + czescRelease(QStringLiteral(" r"), staryRelease)
            + QStringLiteral("\nAktualna wersja: ") + wersjaBazy
            + (releaseBazy.isEmpty() ? QString() : QStringLiteral(" r") + releaseBazy);
        log.append(komunikat);
    }

    // A lock is said in words the user can act on; the log keeps the server's.
    if (!wynik && bazaZajeta) {
        const bool wznowic = komunikat.contains(wskazowkaWznowienia);
        komunikat = bazaUzywana;
        if (wznowic)
            komunikat += QStringLiteral("\n") + wskazowkaWznowienia;
    }
    if (!ZapiszLog()) {
        // The host still gets its result; the log stays readable in the run object.
        komunikat += (komunikat.isEmpty() ? QString() : QStringLiteral("\n"))
            + (rtl::IsNotRegular(errno)
                    ? NieZwyklyPlik(SciezkaLogu())
                    : QStringLiteral("Nie zapisano logu aktualizacji: ") + SciezkaLogu());
    }
    return wynik;
}

QString Tust_aktu_frame::CzytajWartoscUstawienia(const QString &co)
{
    try {
        if (!polaczenie)
            return {};
        if (!polaczenie->Connected())
            polaczenie->Open();
        TADOQuery q;
        q.SetConnection(polaczenie);
        q.SetParamCheck(false);
        q.SQL()->Add(QStringLiteral(" select wartosc from ustawienia where co like '") + co
            + QStringLiteral("'"));
        q.Open();
        QString wartosc;
        if (!q.Eof())
            wartosc = q.FieldByName(QStringLiteral("wartosc"))->AsString();
        return wartosc.replace(u'V', u'.').replace(u'v', u'.');
    } catch (const std::exception &) {
        return {};
    }
}

bool Tust_aktu_frame::AktualizujBaze(bool wszystkieJezyki)
{
    bool wynik = false;
    try {
        if (!polaczenie->Connected())
            polaczenie->Open();
        if (!PrzeprowadzAktualizacje(wszystkieJezyki)) {
            // The hint to resume must reach the host beside the failure.
            const bool wznowic = komunikat.contains(wskazowkaWznowienia);
            komunikat = bladAktualizacji;
            if (wznowic)
                komunikat += QStringLiteral("\n") + wskazowkaWznowienia;
        } else {
            wynik = KoncowaKontrola();
        }
    } catch (const std::exception &e) {
        // The run fails; its log keeps what went wrong.
        if (const auto *ole = dynamic_cast<const EOleException *>(&e))
            for (const TADOError &b : ole->Errors)
                bazaZajeta = bazaZajeta || b.NativeError == 1205;
        if (const auto *blad = dynamic_cast<const vcl::Exception *>(&e))
            log.append(QStringLiteral("Błąd:\n") + blad->Message);
        else
            log.append(QStringLiteral("Błąd:\n") + QString::fromLocal8Bit(e.what()));
    }
    return wynik;
}

bool Tust_aktu_frame::PrzeprowadzAktualizacje(bool wszystkieJezyki)
{
    bool wynik = false;
    Postep(1);
    const TDateTime start = Now();
    int istniala = 0;
    int krok = 0;

    if (PrzygotujTabeleStanow(&istniala, &krok)
        && (krok == -1 || AktualizujStrukture(&istniala, &krok))) {
        {
            auto magazyn = std::make_unique<Ttlumaczenia_form>();
            _tlumaczenia_form = magazyn.get();
            struct Wyczysc
            {
                ~Wyczysc() { _tlumaczenia_form = nullptr; }
            } wyczysc;

            wynik = CzyAktualizowacNarzedzia();
            if (wynik)
                wynik = AktualizujInstalVerOld();
            if (wynik)
                wynik = AktualizujTlumaczenia(magazyn.get(), wszystkieJezyki);
            if (wynik)
                wynik = CzyTabelaStanowKompletna();
        }
        if (wynik) {
            // Emptied and dropped together: a table left empty would make the next run fill
            // it again and repeat every step.
            try {
                polaczenie->BeginTrans();
                polaczenie->Execute(
                    QStringLiteral(" delete from [dbo].[") + nazwaTabeliStanow + QStringLiteral("]"));
                polaczenie->Execute(
                    QStringLiteral(" drop table [dbo].[") + nazwaTabeliStanow + QStringLiteral("]"));
                polaczenie->CommitTrans();
            } catch (const EOleException &) {
                // The table stays whole; the next run of this library finds every step done
                // and only repeats the later phases.
                if (polaczenie->InTransaction())
                    polaczenie->RollbackTrans();
            }
        }
    }

    log.append(QStringLiteral("Czas aktualizacji: ")
        + FormatDateTime(QStringLiteral("hh:nn:ss"), Now() - start));
    Postep(100);
    return wynik;
}

extern "C" {

AKTU_EXPORT QString _AktuGetOldVersionW()
{
    return QString::fromLatin1(staraWersjaAktualizacji);
}

AKTU_EXPORT QString _AktuGetOldReleaseW()
{
    return QString::fromLatin1(staryReleaseAktualizacji);
}

AKTU_EXPORT QString _AktuGetNewVersionW()
{
    return QString::fromLatin1(nowaWersjaAktualizacji);
}

AKTU_EXPORT QString _AktuGetNewReleaseW()
{
    return QString::fromLatin1(nowyReleaseAktualizacji);
}

AKTU_EXPORT int _AktuExecuteDll(
    int, TADOConnection *polaczenie, void (*postep)(int), bool wszystkieJezyki, int nieuzywany2)
{
    // The new run replaces (and frees) the previous one; the host reads the current run through
    // _ust_aktu_frame.
    auto &biezacy = biezacyPrzebieg;
    biezacy.reset();
    biezacy = std::make_unique<Tust_aktu_frame>();
    try {
        return biezacy->Wykonaj(polaczenie, postep, wszystkieJezyki, nieuzywany2) ? 0 : 1;
    } catch (const std::exception &e) {
        biezacy->komunikat = QString::fromLocal8Bit(e.what());
        return 1;
    }
}
}

namespace c = contract::upgrade;
static_assert(contract::Defines(c::AktuGetOldVersionW, &_AktuGetOldVersionW));
static_assert(contract::Defines(c::AktuGetOldReleaseW, &_AktuGetOldReleaseW));
static_assert(contract::Defines(c::AktuGetNewVersionW, &_AktuGetNewVersionW));
static_assert(contract::Defines(c::AktuGetNewReleaseW, &_AktuGetNewReleaseW));
static_assert(contract::Defines(c::AktuExecuteDll, &_AktuExecuteDll));
static_assert(contract::Defines(c::ust_aktu_frame, &_ust_aktu_frame));
static_assert(contract::Defines(c::tlumaczenia_form, &_tlumaczenia_form));
