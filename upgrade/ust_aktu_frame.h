// The upgrade library for one release step of the databases (4.5.001 r07 -> 4.5.001 r08): its
// exports and the upgrade run object that every part of the library reaches through
// _ust_aktu_frame.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class TADOConnection;
class Ttlumaczenia_form;

using TPostepAktualizacji = void (*)(int procent);

// One upgrade run. The field order is part of the library's interface: the host reads the run
// through _ust_aktu_frame after _AktuExecuteDll has returned.
class Tust_aktu_frame
{
public:
    Tust_aktu_frame();
    ~Tust_aktu_frame();
    Tust_aktu_frame(const Tust_aktu_frame &) = delete;
    Tust_aktu_frame &operator=(const Tust_aktu_frame &) = delete;

    QString nazwaTabeliStanow;
    QString wersjaBazy;
    QString releaseBazy;
    QByteArray staraWersja;
    QByteArray nowaWersja;
    QByteArray staryRelease;
    QByteArray nowyRelease;
    QString nazwaPliku;
    QString komunikat;
    QStringList log;
    TPostepAktualizacji postep = nullptr;
    int nieuzywany2 = 0;
    TADOConnection *polaczenie = nullptr;

    bool Wykonaj(TADOConnection *polaczenie, TPostepAktualizacji postep, bool wszystkieJezyki,
        int nieuzywany2);
    QString CzytajWartoscUstawienia(const QString &co);
    bool AktualizujBaze(bool wszystkieJezyki);
    bool PrzeprowadzAktualizacje(bool wszystkieJezyki);

    // State table and step runner.
    bool PrzygotujTabeleStanow(int *istniala, int *krok);
    // Whether this release's state table is in the database: a run of this library was
    // interrupted there. False also when it cannot be told.
    bool TabelaStanowIstnieje();
    bool CzyTabelaStanowKompletna();

    // Error block and version history.
    void ZapiszBledyADO(
        TADOConnection *polaczenie, const QString &polecenie, int kodBledu, QStringList &log);
    bool AktualizujInstalVerOld();

    // Reports progress to the host; a run without a callback reports nothing.
    void Postep(int procent);

    // Writes the log to the upgrade folder's log file (CP1250, CR LF); false when it could not.
    bool ZapiszLog();
    QString SciezkaLogu() const;
};

// The library's own file in the host folder's upgrade folder, and a file's version text: empty
// when there is no file or no FileVersion, "-1" when the file has no version data at all.
QString SciezkaBiblioteki(const Tust_aktu_frame &run);
QString WersjaPlikuBiblioteki(const QString &sciezka);

extern "C" {

extern Tust_aktu_frame *_ust_aktu_frame;
extern Ttlumaczenia_form *_tlumaczenia_form;

QString _AktuGetOldVersionW();
QString _AktuGetOldReleaseW();
QString _AktuGetNewVersionW();
QString _AktuGetNewReleaseW();

// 0 when the upgrade succeeded, 1 when it did not.
int _AktuExecuteDll(int nieuzywany, TADOConnection *polaczenie, void (*postep)(int),
    bool wszystkieJezyki, int nieuzywany2);
}
