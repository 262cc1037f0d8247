/*
 * Decides which generation of language files and tables a release step deals with, purely from
 * texts. One family of rules searches the library path for the names of older steps; the other
 * parses a version and release into numbers and compares them with a fixed limit. Both exist in
 * namespace reguly on explicit inputs, and the Czy... functions feed those with the path, version
 * and release of the current run's frame. Without a frame they work on an empty path and empty
 * versions instead of failing.
 */
#include "upgrade/reguly_krokow.h"

#include "upgrade/ust_aktu_frame.h"

#include <initializer_list>
#include <tuple>

namespace reguly {

namespace {

// Plain case-sensitive substring search, so a step name counts wherever it stands in the path,
// folders included. An empty path contains none of the names and gives true.
bool nieZawiera(const QString &sciezka, std::initializer_list<const char *> kroki)
{
    for (const char *krok : kroki) {
        if (sciezka.contains(QLatin1String(krok), Qt::CaseSensitive))
            return false;
    }
    return true;
}

// The leading decimal number of a text ("001" -> 1, "7a" -> 7); 0 when there is none.
int liczbaNaPoczatku(const QString &tekst)
{
    const QString t = tekst.trimmed();
    qsizetype koniec = 0;
    if (koniec < t.size() && (t[koniec] == u'-' || t[koniec] == u'+'))
        ++koniec;
    while (koniec < t.size() && t[koniec].isDigit())
        ++koniec;
    bool ok = false;
    // A lone sign, an empty text or a number too large for int makes toInt fail, and the part then
    // counts as 0.
    const int wynik = t.left(koniec).toInt(&ok);
    return ok ? wynik : 0;
}

// std::tie keeps references into w, so the result must not outlive the Wersja it was made from.
// Tuples compare part by part as numbers: 3.10.0 is above 3.2.2, which a text comparison would get
// wrong.
auto klucz(const Wersja &w)
{
    return std::tie(w.major, w.minor, w.patch);
}
auto kluczZReleasem(const Wersja &w)
{
    return std::tie(w.major, w.minor, w.patch, w.release);
}

} // namespace

bool krokPo_2_8_002(const QString &sciezka)
{
    return nieZawiera(sciezka, { "2_8_001_2_8_002", "2_7_006_2_8_001" });
}

bool krokPo_2_8_003(const QString &sciezka)
{
    return nieZawiera(sciezka, { "2_8_002_2_8_003", "2_8_001_2_8_002", "2_7_006_2_8_001" });
}

bool krokPo_3_1_003(const QString &sciezka)
{
    return nieZawiera(sciezka,
        { "3_1_002_3_1_003", "3_1_001_3_1_002", "3_0_003_3_1_001", "3_0_002_3_0_003",
            "3_0_001_3_0_002", "3_0_000_3_0_001", "2_8_005_3_0_000", "2_8_004_2_8_005",
            "2_8_003_2_8_004", "2_8_002_2_8_003", "2_8_001_2_8_002", "2_7_006_2_8_001" });
}

bool krokPo_3_1_004(const QString &sciezka)
{
    return nieZawiera(sciezka, { "3_1_003_3_1_004" }) && krokPo_3_1_003(sciezka);
}

Wersja czytajWersje(const QString &wersja, const QString &release)
{
    Wersja w;
    const QStringList czesci = wersja.split(u'.');
    if (czesci.size() > 0)
        w.major = liczbaNaPoczatku(czesci[0]);
    if (czesci.size() > 1)
        w.minor = liczbaNaPoczatku(czesci[1]);
    if (czesci.size() > 2)
        w.patch = liczbaNaPoczatku(czesci[2]);
    w.release = liczbaNaPoczatku(release);
    return w;
}

bool powyzej_3_2_2(const Wersja &w)
{
    const Wersja granica { 3, 2, 2, 0 };
    return klucz(w) > klucz(granica);
}

bool powyzej_3_3_2(const Wersja &w)
{
    const Wersja granica { 3, 3, 2, 0 };
    return klucz(w) > klucz(granica);
}

// The patch plays no part: 3.3.9 is not above 3.3, while 3.4.0 is.
bool powyzej_3_3(const Wersja &w)
{
    return w.major > 3 || (w.major == 3 && w.minor > 3);
}

// With the release as the last part of the key, 3.9.3 r1 is above the limit but 3.9.3 r0 is not.
bool powyzej_3_9_3_r0(const Wersja &w)
{
    const Wersja granica { 3, 9, 3, 0 };
    return kluczZReleasem(w) > kluczZReleasem(granica);
}

bool powyzej_4_2_3_r0(const Wersja &w)
{
    const Wersja granica { 4, 2, 3, 0 };
    return kluczZReleasem(w) > kluczZReleasem(granica);
}

bool od_4_1(const Wersja &w)
{
    return w.major >= 4 && w.minor >= 1;
}

bool ponizej_3_1_2(const QString &wersja)
{
    // Only the first three characters of the patch count ("0021" is patch 2).
    const QStringList czesci = wersja.split(u'.');
    // value() yields an empty string for a part that is not there, so "3.1" reads as 3.1.0 and
    // counts as below 3.1.2.
    const int major = liczbaNaPoczatku(czesci.value(0));
    const int minor = liczbaNaPoczatku(czesci.value(1));
    const int patch = liczbaNaPoczatku(czesci.value(2).left(3));
    if (major < 3)
        return true;
    if (major == 3 && minor == 0)
        return true;
    return major == 3 && minor == 1 && patch < 2;
}

} // namespace reguly

namespace {

QString sciezkaBiezacej()
{
    return _ust_aktu_frame ? SciezkaBiblioteki(*_ust_aktu_frame) : QString();
}

// Without a frame the version is 0.0.0 release 0, which makes every "above" rule false.
reguly::Wersja wersjaBiezacej()
{
    if (!_ust_aktu_frame)
        return {};
    return reguly::czytajWersje(QString::fromLatin1(_ust_aktu_frame->nowaWersja),
        QString::fromLatin1(_ust_aktu_frame->nowyRelease));
}

} // namespace

bool CzyKrokPo_2_8_002()
{
    return reguly::krokPo_2_8_002(sciezkaBiezacej());
}
bool CzyKrokPo_2_8_003()
{
    return reguly::krokPo_2_8_003(sciezkaBiezacej());
}
bool CzyKrokPo_3_1_003()
{
    return reguly::krokPo_3_1_003(sciezkaBiezacej());
}
bool CzyKrokPo_3_1_004()
{
    return reguly::krokPo_3_1_004(sciezkaBiezacej());
}

bool CzyPowyzej_3_2_2()
{
    return reguly::powyzej_3_2_2(wersjaBiezacej());
}
bool CzyPowyzej_3_3_2()
{
    return reguly::powyzej_3_3_2(wersjaBiezacej());
}
bool CzyPowyzej_3_3()
{
    return reguly::powyzej_3_3(wersjaBiezacej());
}
bool CzyPowyzej_3_9_3_r0()
{
    return reguly::powyzej_3_9_3_r0(wersjaBiezacej());
}
bool CzyPowyzej_4_2_3_r0()
{
    return reguly::powyzej_4_2_3_r0(wersjaBiezacej());
}
bool CzyOd_4_1()
{
    return reguly::od_4_1(wersjaBiezacej());
}

// With no frame the version is empty, reads as 0.0.0 and therefore counts as below 3.1.2.
bool CzyPonizej_3_1_2()
{
    return reguly::ponizej_3_1_2(
        _ust_aktu_frame ? QString::fromLatin1(_ust_aktu_frame->nowaWersja) : QString());
}
