// The upgrade library for one release step of the databases (4.5.001 r07 -> 4.5.001 r08): its
// exports and the upgrade run object (declared with the exports the host reads) that every part
// of the library reaches through _ust_aktu_frame.
#pragma once

#include "contract/exports.h"

#include <QString>

// The library's own file in the host folder's upgrade folder, and a file's version text: empty
// when there is no file or no FileVersion, "-1" when the file has no version data at all.
QString SciezkaBiblioteki(const Tust_aktu_frame &run);
QString WersjaPlikuBiblioteki(const QString &sciezka);

// Why a file the upgrade writes in a folder others may write was not written: a link, a folder
// or a special file stands where it should be.
QString NieZwyklyPlik(const QString &sciezka);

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
