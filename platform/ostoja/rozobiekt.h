// TRozObiekt: a business object: a record of the database held in memory, with its identity
// (id and GUID), its change and deletion state, its validation, and its saving through the
// database's save procedures. Views register as IClassViewer and hear of every change.
#pragma once

#include "platform/ostoja/classviewer.h"
#include "platform/rtl/guid.h"
#include "platform/rtl/variant.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

class TADOQuery;
class TDataSet;
class TDBEngine;
class TRozKontekst;
class TRozListaObiekt;
class TSysFirma;

// Property ids every business object answers (its own properties count from 1).
namespace RozObiekt {
enum Propert { id = -2 };
} // namespace RozObiekt

// @RETURN_VALUE of the save procedures. Any other value is an error code of the procedure.
enum EWynikZapisu {
    wzZapisano = 1, // saved, or deleted as asked
    wzUsuniety = 101, // the record was deleted meanwhile
    wzSynchronizacja = 102, // no new records until the data are synchronised
    wzZmieniony = 103, // another user changed the record since this object read it
};

// What validation found: faulty property ids with their texts, and warnings.
class TWynikSprawdzenia
{
public:
    void Blad(int propertyId, const QString &tekst);
    void Ostrzezenie(const QString &tekst);

    std::deque<int> bledy;
    QStringList tekstyBledow;
    QStringList ostrzezenia;
};

// The columns of a stored record as one read gave them, by name in the read's order: what a
// save compares with what is stored when it writes. Empty: nothing read.
class TOdczytRekordu
{
public:
    TOdczytRekordu() = default;
    // The current row of the dataset.
    explicit TOdczytRekordu(const TDataSet &wiersz);
    bool Pusty() const { return m_kolumny.empty(); }
    // The same columns with values of the same types that compare equal.
    bool operator==(const TOdczytRekordu &o) const;
    // Each column the row also has (by name) takes the row's value where the two differ.
    void TakeFromRow(const TDataSet &wiersz);
    // The value of a column as read; Null when the read has no such column.
    Variant Value(const QString &kolumna) const;

private:
    std::vector<std::pair<QString, Variant>> m_kolumny;
};

class TRozObiekt;

// The work of one save: the engine, and what to do with memory once the transaction is
// committed or rolled back.
struct TZapisWBazie
{
    TDBEngine &baza;
    bool wymus = false;
    std::vector<std::function<void()>> poZatwierdzeniu;
    std::vector<std::function<void()>> przyWycofaniu;
    // Records already compared with what is stored (a record's rows with it).
    std::set<const TRozObiekt *> sprawdzone;
    // Records written and not deleted, in order: what is stored of them is read once more.
    std::vector<TRozObiekt *> zapisane;
};

class TRozObiekt
{
public:
    TRozObiekt(TRozKontekst *kontekst, int id);
    virtual ~TRozObiekt();
    TRozObiekt(const TRozObiekt &) = delete;
    // Kopiuj.
    TRozObiekt &operator=(const TRozObiekt &zrodlo);

    // ---- identity ----
    // 0 until the object is stored.
    int Get_id() const { return m_id; }
    TGUID Get_guid() const { return m_guid; }
    TRozKontekst *Get_RozKontekst() const { return m_kontekst; }
    TSysFirma *Get_SysFirma() const;
    // The list the object is in; otherwise the list of its class in its context, which it
    // joins when pushed (null when its class has none).
    TRozListaObiekt *Get_RozListaObiekt() const;
    // Whether the object is an element of a list.
    bool CzyNaLiscie() const { return m_lista != nullptr; }

    // ---- copies ----
    // A new object owned by the caller: the same record (id, GUID), values and state; no viewers,
    // in no list.
    TRozObiekt *Clone() const { return KopiaW(m_kontekst); }
    // The same in another business context (the copy of a row for another rate, say).
    virtual TRozObiekt *KopiaW(TRozKontekst *kontekst) const = 0;
    // A new object owned by the caller with the same values as a record not stored yet: id 0,
    // a new GUID (its carried rows too), changed.
    TRozObiekt *KopiaJakoNowy() const;
    // Takes over every value, the record (id, GUID) and the change and deletion state of another
    // object of the same class; notifies the viewers. Raises EInvalidOperation for another class.
    void Kopiuj(const TRozObiekt &zrodlo);

    // ---- state ----
    // Changed since the last reset (carried rows count).
    virtual bool Get_zmiana() const;
    // Marks the object (and what it carries) unchanged.
    void ZerujZmiane();
    bool Get_do_usuniecia() const { return m_doUsuniecia; }
    // Marks the object for deletion; the next save deletes its record. Without
    // `bezSprawdzania` the object may refuse (a system rate, say) and puts its reason in `powod`.
    bool Set_do_usuniecia(QString &powod, bool bezSprawdzania);
    bool Set_do_usuniecia(const QString &powod, bool bezSprawdzania);
    // The next save writes the record even when nothing changed, and stores it again when it
    // is no longer in the database.
    void WymusZapis(bool wymus) { m_wymus = wymus; }
    bool Get_wymus_zapis() const { return m_wymus; }
    // The record's columns when this object read it or last saved it (empty: never stored).
    const TOdczytRekordu &Get_odczyt() const { return m_odczyt; }
    // An object made afresh for a row a list read earlier: what the row showed is what was
    // read, so its save or delete compares what is stored with that.
    void TakeReadFromRow(const TDataSet &wiersz) { m_odczyt.TakeFromRow(wiersz); }
    // Made for a list that it has not joined yet; cleared when pushed into a list.
    bool Get_nowy_poza_lista() const { return m_nowyPozaLista; }
    void Set_nowy_poza_lista(bool nowy) { m_nowyPozaLista = nowy; }
    // Nothing to validate: set by the caller, and always for an object marked for deletion.
    bool Get_bez_walidacji() const { return m_bezWalidacji || m_doUsuniecia; }
    void Set_bez_walidacji(bool bez) { m_bezWalidacji = bez; }

    // ---- validation ----
    // Ids of faulty properties (errors first) and -1 once when there are warnings; appends
    // the explanation to `tekst` (the errors when there are any, else the warnings).
    std::deque<int> Sprawdz(QString &tekst) const;

    // ---- database ----
    // Writes the object through its save procedure in one transaction (a savepoint inside an
    // open one): inserts a new record, updates a changed one, deletes one marked for deletion.
    // True only when every procedure returned 1; then the object takes its new id and is
    // unchanged. Otherwise nothing of the save stays, neither in the database nor in memory, and
    // Get_kod_zapisu / Get_blad_zapisu tell why.
    bool Zapisz();
    // The result of the last save: 1, a procedure's @RETURN_VALUE, or the native error of a
    // failed call (-1 when there was none).
    int Get_kod_zapisu() const { return m_kodZapisu; }
    QString Get_blad_zapisu() const { return m_bladZapisu; }
    // Reads the stored record again, dropping the changes in memory; with `zPodrzednymi` also
    // the rows it carries. False (values kept) when the record is gone or cannot be read.
    bool Odswiez(bool zPodrzednymi);

    // ---- viewers ----
    void DodajView(IClassViewer *viewer);
    // Null removes every viewer.
    void UsunView(IClassViewer *viewer);
    // Tells every viewer but `pomin` that the object changed; the number told.
    int OdswiezView(IClassViewer *pomin = nullptr);
    int IleView() const { return m_viewers.count(); }

    // ---- description ----
    // One line naming the object for messages.
    virtual QString Opis() const = 0;
    // The display name of one of the class's property ids.
    virtual QString NazwaProperta(int propertyId) const = 0;
    // The value of a property as the class's list shows it (Null when empty); RozObiekt::id
    // is the id.
    virtual Variant Get_Wlasciwosc(int propertyId) const;

protected:
    // Copies the values of another object of the same class (identity and state are done).
    virtual void KopiujWartosci(const TRozObiekt &zrodlo) = 0;
    // Makes the object a record not stored yet: id 0, a new GUID, changed, not marked.
    void JakoNowyRekord();
    // Called by JakoNowyRekord: carried rows become new records too.
    virtual void JakoNowy() {}
    virtual void ZerujZmianePodrzednych() {}
    virtual bool ZmianaPodrzednych() const { return false; }
    virtual void Waliduj(TWynikSprawdzenia &wynik) const;
    // The list of the object's class in its context (null when the class has none).
    virtual TRozListaObiekt *ListaKontekstu() const { return nullptr; }
    virtual bool CzyMoznaUsunac(QString &powod) const;
    // Writes the record (and its carried rows); the first result other than 1, else 1.
    virtual int ZapiszWBazie(TZapisWBazie &zapis) = 0;
    // Reads the record with this object's id; false when there is none.
    virtual bool WczytajZBazy(TDBEngine &baza, bool zPodrzednymi) = 0;
    // After a committed save.
    virtual void PoZapisie() {}

    // The select of the object's stored record by its id (":id"), with the columns its class
    // reads from its lists too. Every column it reads is compared when the object is saved, so a
    // save never writes over another user's change made since the read. Empty: the class keeps
    // no such record.
    virtual QString ZapytanieRekordu() const { return {}; }
    // The stored record of this object's id through ZapytanieRekordu (empty when gone).
    std::unique_ptr<TADOQuery> OtworzRekord(TDBEngine &baza) const;
    // Called by each class with the row it has read its record's values from.
    void ZapamietajOdczyt(const TDataSet &wiersz) { m_odczyt = TOdczytRekordu(wiersz); }
    // The rows the record carries and saves with it, while they are read (a rate's value rows):
    // they are compared with what is stored in one read with the record.
    virtual TRozListaObiekt *ListaPodrzednych() const { return nullptr; }

    // Sets the change flag and tells the viewers.
    void Zmieniono();
    template<class T> void Ustaw(T &pole, const T &wartosc)
    {
        if (!(pole == wartosc)) {
            pole = wartosc;
            Zmieniono();
        }
    }
    // What a save of this object has to write.
    bool CzyDoZapisu() const;
    // Runs one save procedure: `wartosci` are its parameters, `parametrId` the id parameter
    // (in and out), @do_usuniecia and @wymus are set from the object. A new id goes into the
    // object at once and back out if the transaction rolls back.
    int WywolajZapis(TZapisWBazie &zapis, const QString &procedura, const QString &parametrId,
                     const std::vector<std::pair<QString, Variant>> &wartosci);
    TDBEngine *Baza() const;
    int Get_lang_id() const;
    void Set_kontekst(TRozKontekst *kontekst) { m_kontekst = kontekst; }
    // Identity and flags as loaded from the database (the GUID stays).
    void Set_id(int id) { m_id = id; }
    void Przywroc_z_usuniecia() { m_doUsuniecia = false; }
    void Powiadom();

    bool m_zmiana = false;

private:
    friend class TRozListaObiekt;

    using OdczytyWierszy = std::map<int, TOdczytRekordu>;
    TOdczytRekordu OdczytWBazie(TDBEngine &baza) const;
    static OdczytyWierszy OdczytyWBazie(TDBEngine &baza, TRozListaObiekt &wiersze);
    // Whether someone else changed the stored record (or the rows it carries) since this object
    // read it. A record that is gone is not changed: its procedure tells that.
    bool ZmienionyPrzezInnego(TZapisWBazie &zapis);
    // Before the commit: what is stored now of what the save wrote is what the next save
    // compares with.
    static void ZapamietajZapisane(TZapisWBazie &zapis);

    TRozKontekst *m_kontekst;
    TRozListaObiekt *m_lista = nullptr;
    int m_id;
    TGUID m_guid;
    TOdczytRekordu m_odczyt;
    bool m_doUsuniecia = false;
    bool m_usuniety = false; // its record was deleted by a save
    bool m_wymus = false;
    bool m_nowyPozaLista = false;
    bool m_bezWalidacji = false;
    int m_kodZapisu = 0;
    QString m_bladZapisu;
    ViewerRegistry m_viewers;
};
