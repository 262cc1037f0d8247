#include "upgrade/pliki_jezykow.h"

#include "upgrade/reguly_krokow.h"
#include "upgrade/tlumaczenia_form.h"
#include "upgrade/ust_aktu_frame.h"

#include "platform/rtl/exceptions.h"
#include "platform/rtl/hostpath.h"
#include "platform/rtl/shared_file.h"
#include "platform/rtl/textfile.h"
#include "platform/win/resources.h"

#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QString separatorPola = QStringLiteral("$$");

int naLiczbe(const QString &tekst)
{
    bool ok = false;
    const int wynik = tekst.trimmed().toInt(&ok, 10);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(tekst));
    return wynik;
}

} // namespace

void ParsujNaglowekJezyka(Ttlumaczenia_form *, QString linia, QString &nazwa, QString &kod,
    int &charset, int &domyslny, int &aktywny, int &idSystemu)
{
    if (linia.trimmed().isEmpty() || !linia.contains(u','))
        return;
    // A field with no comma after it is empty and leaves the line as it is, so a header of
    // five fields fails on the conversion of its sixth.
    auto pole = [&linia]() {
        const qsizetype poz = linia.indexOf(u',');
        if (poz < 0)
            return QString();
        QString wynik = linia.left(poz);
        linia.remove(0, poz + 1);
        return wynik;
    };
    nazwa = pole();
    kod = pole();
    charset = naLiczbe(pole());
    domyslny = naLiczbe(pole());
    aktywny = naLiczbe(pole());
    idSystemu = naLiczbe(linia);
}

void ParsujLinieTlumaczenia(Ttlumaczenia_form *, QString linia, QString &tresc,
    QString &identyfikator, QString &nazwaModulu, QString &formularz, QString &komponent,
    QString &wlasciwosc, QString &top, QString &left, QString &height, QString &width,
    QString &visible)
{
    nazwaModulu.clear();
    formularz.clear();
    komponent.clear();
    wlasciwosc.clear();
    if (linia.trimmed().isEmpty())
        return;

    // Two fields make a text-only line; an element line has 11 (10 without visible). A third
    // field alone names no element. Missing position fields are empty, and then fail their
    // conversion unless the line's element is skipped.
    const QStringList pola = linia.split(separatorPola);
    if (CzyKrokPo_3_1_003()) {
        identyfikator = pola.value(0);
        tresc = pola.value(1);
    } else {
        tresc = pola.value(0);
        identyfikator = pola.value(1);
    }
    if (pola.size() < 4)
        return;
    nazwaModulu = pola[2];
    formularz = pola[3];
    komponent = pola.value(4);
    wlasciwosc = pola.value(5);
    top = pola.value(6);
    left = pola.value(7);
    height = pola.value(8);
    width = pola.value(9);
    if (pola.size() > 10)
        visible = pola.mid(10).join(separatorPola);
}

namespace pliki_jezykow {

std::optional<QStringList> czytajLinie(const QString &sciezka, bool ansi)
{
    // What the upgrade extracted into a folder others may write: never read through a link, nor
    // from a fifo that would never end.
    const int fd = rtl::OpenRegularFile(QFile::encodeName(rtl::NativePath(sciezka)), O_RDONLY);
    if (fd < 0)
        return std::nullopt;
    QFile plik;
    if (!plik.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray bajty = plik.readAll();
    plik.close();

    QString tekst;
    if (ansi) {
        tekst = rtl::FromCP1250(bajty);
    } else {
        // The first two bytes are the byte-order mark; a stray last byte is no character.
        bajty.remove(0, 2);
        tekst = QString::fromUtf16(
            reinterpret_cast<const char16_t *>(bajty.constData()), bajty.size() / 2);
    }
    // Lines end with CR LF (LF alone is taken too); a last line without one keeps all of its
    // characters.
    QStringList linie = tekst.split(u'\n');
    if (!linie.isEmpty() && linie.last().isEmpty())
        linie.removeLast();
    for (QString &linia : linie) {
        if (linia.endsWith(u'\r'))
            linia.chop(1);
    }
    return linie;
}

} // namespace pliki_jezykow

void UsunPlikJezeliIstnieje(Ttlumaczenia_form *, const QString &nazwaPliku)
{
    const QString sciezka = rtl::HostPath(QStringLiteral("aktualizacje\\") + nazwaPliku);
    // A file the installation laid out in a folder only it may write is emptied in place: an
    // empty language file is none.
    if (!QFileInfo::exists(sciezka) || QFile::remove(sciezka))
        return;
    // Never fails visibly: the next extraction writes over what is left.
    const int fd = rtl::OpenRegularFile(QFile::encodeName(sciezka), O_WRONLY | O_TRUNC);
    if (fd >= 0)
        ::close(fd);
}

bool WypakujPlikJezyka(const QString &sciezkaWzgledna, const QString &nazwaZasobu)
{
    if (!_ust_aktu_frame)
        return false;
    const std::optional<QByteArray> zasob = win::ReadFileResource(
        SciezkaBiblioteki(*_ust_aktu_frame), QStringLiteral("RCDATA"), nazwaZasobu);
    if (!zasob)
        return false;
    // Extracted in place, never through a link or into anything but a regular file.
    const QString sciezka = rtl::HostPath(sciezkaWzgledna);
    const int fd = rtl::OpenRegularFile(QFile::encodeName(sciezka), O_WRONLY | O_CREAT | O_TRUNC);
    if (fd < 0) {
        if (rtl::IsNotRegular(errno))
            _ust_aktu_frame->log.append(NieZwyklyPlik(sciezka));
        return false;
    }
    QFile plik;
    if (!plik.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return plik.write(*zasob) == zasob->size() && plik.flush();
}

bool PrzygotujPlikJezyka(
    Ttlumaczenia_form *magazyn, const QString &nazwaPliku, const QString &nazwaZasobu)
{
    UsunPlikJezeliIstnieje(magazyn, nazwaPliku);
    WypakujPlikJezyka(QStringLiteral("aktualizacje\\") + nazwaPliku, nazwaZasobu);
    return QFileInfo::exists(rtl::HostPath(QStringLiteral("aktualizacje\\") + nazwaPliku));
}

bool ImportujPlikJezyka(Ttlumaczenia_form *magazyn, const QString &sciezka, QString &nazwa,
    int &charset, QString &kod, int &aktywny, double postepOd, const double &postepDo)
{
    const bool ansi = CzyPonizej_3_1_2();
    const bool zNaglowkiem = CzyKrokPo_3_1_003();
    const std::optional<QStringList> linie = pliki_jezykow::czytajLinie(sciezka, ansi);
    if (!linie || linie->isEmpty())
        return false;

    int domyslny = 0;
    int idSystemu = 0;
    if (zNaglowkiem)
        ParsujNaglowekJezyka(
            magazyn, linie->first(), nazwa, kod, charset, domyslny, aktywny, idSystemu);
    const int idJezyka = ZapiszJezyk(magazyn, nazwa, kod, charset, domyslny, aktywny, idSystemu);
    if (idJezyka <= 0)
        return false;

    const double krok = (postepDo - postepOd) / linie->size();
    QString tresc, identyfikator, modul, formularz, komponent, wlasciwosc;
    QString top, left, height, width, visible;
    for (qsizetype i = zNaglowkiem ? 1 : 0; i < linie->size(); ++i) {
        const QString &linia = linie->at(i);
        if (!linia.contains(separatorPola))
            return false;
        ParsujLinieTlumaczenia(magazyn, linia, tresc, identyfikator, modul, formularz, komponent,
            wlasciwosc, top, left, height, width, visible);
        const int idIds = ZapiszTlumaczenie(magazyn, tresc, identyfikator, idJezyka);
        if (!modul.isEmpty()) {
            const int idElem
                = ZapiszElement(magazyn, modul, formularz, komponent, wlasciwosc, idIds);
            ZapiszPozycje(magazyn, top, left, height, width, visible, idElem, idJezyka);
        }
        postepOd += krok;
        _ust_aktu_frame->Postep(int(postepOd));
    }
    return true;
}
