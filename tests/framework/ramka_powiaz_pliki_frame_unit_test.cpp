/*
 * Drives the frame that links files to database records: adding, scanning, previewing, opening,
 * copying, mailing and deleting. The fixture answers dialogs through responders, which record each
 * message text and take typed names from a queue. Hooks stand in for the programs that open files
 * or send mail, so a test reads what they were given. Outcomes are compared in the link table, the
 * company folder and the entries on screen, since a failed step must leave these in agreement. The
 * last tests check the scanner's file names without a frame.
 */
#include "framework/ramka_powiaz_pliki_frame_unit.h"

#include "funkcje/translation.h"
#include "platform/ado/adodb.h"
#include "platform/ado/faults.h"
#include "platform/rtl/hooks.h"
#include "platform/rtl/textfile.h"
#include "platform/vcl/buttons.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vdx/gr32_image.h"
#include "platform/vdx/vdxedits.h"
#include "platform/vdx/vdxlistbox.h"
#include "platform/vdx/vdxpdf.h"
#include "tests/support/host_fixture.h"
#include "tests/support/modal.h"
#include "tests/support/office_users.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QUrl>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using km::test::ModalResponder;

namespace {

// Expected messages are looked up by key, so the tests follow the resource texts and do not repeat
// their wording.
QString t(const char *key)
{
    return PobierzTekstZasobu(QLatin1String(key));
}

// The answer the name dialog gets: a name typed in and OK, or cancel.
struct NameAnswer
{
    QString typed;
    // The default lets a test write just the name when the dialog is to be confirmed.
    bool ok = true;
};

// Holds the state shared by the responders, the hooks and the tests. A test sets the answers
// before the action that opens a dialog, and afterwards reads the recorded texts; several tests
// clear those lists between steps.
class LinkedFiles : public km::test::HostFixture
{
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        ASSERT_TRUE(source.isValid());
        vcl::modal::ClearHistory();
        // The answer is read when the box appears, so a test can change it between two actions
        // without installing another responder.
        boxes = std::make_unique<ModalResponder>(u"MessageBox"_s, [this](vcl::modal::Window &w) {
            asked << w.Text;
            w.Close(answer);
        });
        names = std::make_unique<ModalResponder>(
            u"nowa_nazwa_pliku_form"_s, [this](vcl::modal::Window &w) {
                auto *edit = qobject_cast<TVDXEdit *>(w.Form->FindComponent(u"eNazwa"_s));
                // Recorded before the typed name replaces it, so tests can check what the dialog
                // offered.
                proposed << edit->Text();
                // A dialog nobody queued an answer for fails the test, but it is still closed, so
                // the modal call returns.
                if (nameAnswers.empty()) {
                    ADD_FAILURE() << "an unexpected name dialog";
                    w.Close(mrCancel);
                    return;
                }
                const NameAnswer a = nameAnswers.front();
                nameAnswers.pop_front();
                // The name is typed even when the answer is Cancel, so a cancelled case shows that
                // the typed text is ignored.
                edit->SetText(a.typed);
                w.Close(a.ok ? mrOk : mrCancel);
            });
        // By default opening a file succeeds and is only recorded; tests of a refusal install
        // their own hook.
        rtl::hooks::setOpenDocument([this](const QString &file) {
            opened << file;
            return true;
        });
    }
    void TearDown() override
    {
        // The form goes first, while the hooks, the responders and the host are still in place for
        // whatever its destruction needs.
        if (form)
            vcl::Free(form);
        rtl::hooks::resetAll();
        // A fault that was armed but not used up would otherwise hit a statement of a later test.
        ado::faults::clearAll();
        names.reset();
        boxes.reset();
        HostFixture::TearDown();
    }

    // Opens the frame for one record, by default driver 1 with editing allowed. It overwrites the
    // form pointer without freeing the old form, so a test that needs a second frame frees the
    // first and sets the pointer to null before calling again.
    Tramka_powiaz_pliki_frame *frame(
        const QString &table = u"kierowca"_s, int id = 1, bool editable = true)
    {
        form = new TForm(nullptr);
        form->SetClientWidth(997);
        form->SetClientHeight(766);
        auto *f = new Tramka_powiaz_pliki_frame(form);
        f->SetParent(form);
        f->SetAlign(alClient);
        f->Ustaw(table, id, editable);
        return f;
    }

    QString company(const QString &name = QString()) const
    {
        // The folder lies inside the host's documents folder, so a file in it is stored in the
        // table as "PTW\" and its name. Without a name the folder itself is returned.
        const QString folder = host.FilePath(u"dokumenty/PTW"_s);
        return name.isEmpty() ? folder : folder + u'/' + name;
    }
    // A file already in the company folder.
    void placed(const QString &name, const QByteArray &bytes = "abc")
    {
        // Tests place files before they open the frame, so the folder may not exist yet.
        QDir().mkpath(company());
        QFile f(company(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Creates a file outside the company folder, the kind that has to be copied before it can be
    // linked. Using a name again overwrites the earlier file.
    QString file(const QString &name, const QByteArray &bytes = "abc")
    {
        const QString path = QDir(source.path()).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Encodes a plain image in memory. Previews need bytes that really decode and have a known
    // size, which the default "abc" does not offer.
    static QByteArray picture(int w, int h, const char *format = "JPG")
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return bytes;
    }
    // The links of a record: paths in order of their ids.
    QStringList links(int table = 1, int id = 1)
    {
        // Read straight from the table, so the result does not depend on what the frame lists.
        // Drivers are table 1 here, vehicles 8 and companies 10.
        TADOQuery q;
        q.SetConnection(Baza());
        q.SQL()->SetText(u"select sciezka from dokument_plik where tabela = %1 and id_ = %2 "
                         "order by id_dp"_s.arg(table)
                             .arg(id));
        q.Open();
        QStringList out;
        for (; !q.Eof(); q.Next())
            out << q.FieldByName(u"sciezka"_s)->AsString();
        return out;
    }
    // Writes the row directly, past the checks of the frame. A test can so prepare links to files
    // that do not exist or paths the frame would not store itself. The highest id is that of the
    // row just added.
    int link(const QString &path, int table = 1, int id = 1)
    {
        Baza()->Execute(u"insert into dokument_plik (tabela, id_, sciezka, id_u) values "
                        "(%1, %2, '%3', 1)"_s.arg(table)
                            .arg(id)
                            .arg(path));
        TADOQuery q;
        q.SetConnection(Baza());
        q.SQL()->SetText(u"select max(id_dp) as n from dokument_plik"_s);
        q.Open();
        return q.FieldByName(u"n"_s)->AsInteger();
    }
    QStringList entries(Tramka_powiaz_pliki_frame *f) const
    {
        QStringList out;
        for (int i = 0; i < f->lbListaPlikow->Count(); ++i)
            out << f->lbListaPlikow->Items()->Strings(i);
        return out;
    }
    // Changing the selection from code is followed by a call of the click handler, so that the
    // preview and the buttons are brought up to date as after a real click.
    void selectAll(Tramka_powiaz_pliki_frame *f)
    {
        f->lbListaPlikow->SelectAll();
        f->lbListaPlikow->SetItemIndex(0);
        f->lbListaPlikowClick(f->lbListaPlikow);
    }
    void select(Tramka_powiaz_pliki_frame *f, int index)
    {
        // The list allows several selected entries, so the old ones are dropped first to leave
        // exactly one.
        f->lbListaPlikow->ClearSelection();
        f->lbListaPlikow->SetItemIndex(index);
        f->lbListaPlikow->SetSelected(index, true);
        f->lbListaPlikowClick(f->lbListaPlikow);
    }

    // Plays the user's own folder, outside the host's documents.
    QTemporaryDir source;
    // Owned by the fixture: a test that frees it must set it to null, or TearDown frees it a
    // second time.
    TForm *form = nullptr;
    int answer = IDYES;
    QStringList asked;
    QStringList proposed;
    std::deque<NameAnswer> nameAnswers;
    QStringList opened;
    std::unique_ptr<ModalResponder> boxes;
    std::unique_ptr<ModalResponder> names;
};

TEST_F(LinkedFiles, AddingCopiesIntoTheCompanyFolderAndListsTheLinkTheDatabaseSaved)
{
    auto *f = frame();
    EXPECT_EQ(f->PodkatalogFirmy(), u"PTW"_s);
    EXPECT_TRUE(QFileInfo(company()).isDir());
    const QString a = file(u"skan umowy.jpg"_s, picture(40, 30));

    // Refusing comes first, while neither file nor link exists, so anything left behind by the
    // refused attempt would show.
    answer = IDNO;
    f->DodajPlik(a);
    EXPECT_EQ(asked,
        QStringList { TekstZParametrami(
            u"Resstrings_IDS_Kontynuowanie_spowoduje_skopiowanie"_s, f->KatalogFirmy(), nullptr) });
    EXPECT_FALSE(QFile::exists(company(u"skan umowy.jpg"_s)));
    EXPECT_TRUE(links().isEmpty());

    answer = IDYES;
    f->DodajPlik(a);
    EXPECT_TRUE(QFile::exists(company(u"skan umowy.jpg"_s)));
    // The stored path is relative to the documents folder and uses a backslash, whatever separator
    // the file system has.
    EXPECT_EQ(links(), QStringList { u"PTW\\skan umowy.jpg"_s });
    ASSERT_EQ(entries(f), QStringList { u"PTW\\skan umowy.jpg"_s });
    TADOQuery q;
    q.SetConnection(Baza());
    q.SQL()->SetText(u"select id_dp, id_u from dokument_plik"_s);
    q.Open();
    EXPECT_EQ(q.FieldByName(u"id_u"_s)->AsInteger(), 1);
    // The entry carries the id of its row in its object slot, which ties the line on screen to the
    // record even if two entries had the same text.
    EXPECT_EQ(
        intptr_t(f->lbListaPlikow->Items()->Objects(0)), q.FieldByName(u"id_dp"_s)->AsInteger());
    EXPECT_EQ(f->lbListaPlikow->ItemIndex(), 0);
}

// A document brought in from a private folder is the office's: the program folder's other users
// may change it, however closed the original was.
TEST_F(LinkedFiles, TheCopyInTheDocumentsFolderIsWritableByTheOfficesOtherUsers)
{
    km::test::OfficeUsers office;
    // The check needs further system users; where they cannot be made the test is skipped and does
    // not fail.
    if (!office.Made())
        GTEST_SKIP() << office.Why().toStdString();
    office.Share(host.Path());
    // The mask takes away only the write right of others: 0666 without 002 gives the 0664 expected
    // below.
    const mode_t before = ::umask(002); // the office's
    const QString a = file(u"umowa.pdf"_s);
    // The original is closed to everybody but its owner, so a copy that kept the source's rights
    // would show 0600.
    ASSERT_EQ(::chmod(QFile::encodeName(a).constData(), 0600), 0);
    frame()->DodajPlik(a);
    ::umask(before);

    const QByteArray copy = QFile::encodeName(company(u"umowa.pdf"_s));
    struct stat st;
    ASSERT_EQ(::stat(copy.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0664u);
    EXPECT_EQ(st.st_gid, office.Group());
    // The mode bits alone do not prove access, so another user really appends to the copy. The
    // path is passed as an argument, so the shell does not split or interpret it.
    const auto run = office.Run(office.Second(), u"/bin/sh"_s,
        { u"-c"_s, u"printf x >> \"$1\""_s, u"sh"_s, QFile::decodeName(copy) });
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
}

TEST_F(LinkedFiles, AFileInTheCompanyFolderIsLinkedWithoutCopyOrQuestionAndOnlyOnce)
{
    auto *f = frame();
    placed(u"a.jpg"_s);
    // The file is already where a copy would go, so there is nothing to ask about and only the row
    // is added.
    f->DodajPlik(company(u"a.jpg"_s));
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(links(), QStringList { u"PTW\\a.jpg"_s });
    // Adding the same path again is silent and leaves one row.
    f->DodajPlik(company(u"a.jpg"_s));
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(links().size(), 1);
}

TEST_F(LinkedFiles, ATakenNameAsksForAnotherUntilItIsFreeOrTheUserCancels)
{
    auto *f = frame();
    placed(u"a.jpg"_s, "old");
    placed(u"b.jpg"_s, "old");
    // Same file name as the one already in the company folder, but from another place, so it
    // cannot be taken for the same file.
    const QString fresh = QDir(source.path()).filePath(u"new/a.jpg"_s);
    QDir(source.path()).mkpath(u"new"_s);
    // Opening for writing creates the empty file, and the temporary closes it at once.
    QFile(fresh).open(QIODevice::WriteOnly);

    // The first typed name is taken as well, so the dialog comes back and proposes that name; the
    // second one is free.
    nameAnswers = { { u"b.jpg"_s }, { u"c.jpg"_s } };
    f->DodajPlik(fresh);
    EXPECT_EQ(proposed, (QStringList { u"a.jpg"_s, u"b.jpg"_s }));
    // One question about copying, then one notice for each taken name, a.jpg and b.jpg.
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked[1],
        TekstZParametrami(
            u"Resstrings_IDS_plik_juz_istnieje"_s, u"a.jpg"_s, f->KatalogFirmy(), nullptr));
    EXPECT_TRUE(QFile::exists(company(u"c.jpg"_s)));
    EXPECT_EQ(links(), QStringList { u"PTW\\c.jpg"_s });

    // Cancelled: nothing copied, nothing linked.
    asked.clear();
    // The typed name is free, so only the Cancel keeps the file from being copied.
    nameAnswers = { { u"x.jpg"_s, false } };
    f->DodajPlik(fresh);
    EXPECT_EQ(asked.last(), t("Resstrings_IDS_anulowano_dod_dok"));
    EXPECT_FALSE(QFile::exists(company(u"x.jpg"_s)));
    EXPECT_EQ(links().size(), 1);
}

TEST_F(LinkedFiles, ATypedNameNeverLeavesTheCompanyFolder)
{
    auto *f = frame();
    placed(u"a.jpg"_s);
    const QString other = QDir(source.path()).filePath(u"x/a.jpg"_s);
    QDir(source.path()).mkpath(u"x"_s);
    QFile(other).open(QIODevice::WriteOnly);

    // The separators are dropped and the dots stay: "../../ucieczka.jpg" becomes
    // "....ucieczka.jpg", an ordinary name inside the company folder.
    nameAnswers = { { u"../../ucieczka.jpg"_s } };
    f->DodajPlik(other);
    EXPECT_TRUE(QFile::exists(company(u"....ucieczka.jpg"_s)));
    EXPECT_EQ(links(), QStringList { u"PTW\\....ucieczka.jpg"_s });

    // ".." names the folder above: taken as no name at all.
    asked.clear();
    nameAnswers = { { u".."_s } };
    f->DodajPlik(other);
    EXPECT_EQ(asked.last(), t("Resstrings_IDS_anulowano_dod_dok"));
    EXPECT_EQ(links().size(), 1);
}

TEST_F(LinkedFiles, TheNameDialogDropsPathCharactersAsTheyArriveAndKeepsTheCaret)
{
    auto *f = frame();
    // The fixture's responder has to go, so that the one below gets the dialog and can work on the
    // edit field itself.
    names.reset();
    QString seen;
    int caret = -1;
    ModalResponder typing(u"nowa_nazwa_pliku_form"_s, [&](vcl::modal::Window &w) {
        auto *edit = qobject_cast<TVDXEdit *>(w.Form->FindComponent(u"eNazwa"_s));
        auto *line = qobject_cast<QLineEdit *>(edit->Widget());
        // Between "doc" and the dot, so the test can tell a kept caret from one that jumps to the
        // end.
        line->setCursorPosition(3);
        // Of the pasted text only a, b and c survive. They land at position 3, which gives
        // "docabc.pdf" with the caret at 3 + 3 = 6.
        line->insert(u"a/b\\c:*?\"<>|"_s); // as a paste arrives
        seen = edit->Text();
        caret = edit->SelStart();
        w.Close(mrCancel);
    });
    QString name = u"doc.pdf"_s;
    EXPECT_EQ(NowaNazwaPliku(f, QString(), name), mrCancel);
    EXPECT_EQ(seen, u"docabc.pdf"_s);
    EXPECT_EQ(caret, 6);
    EXPECT_EQ(name, u"docabc.pdf"_s); // written back whatever the answer
}

TEST_F(LinkedFiles, NothingIsCopiedForARecordThatCannotBeLinked)
{
    // The two ways a record cannot be linked: a table the frame does not know, and a known table
    // with the id 0 of a record that is not saved yet.
    const struct
    {
        const char16_t *table;
        int id;
    } cases[] = { { u"nieznana", 1 }, { u"kierowca", 0 } };
    for (const auto &c : cases) {
        auto *f = frame(QString::fromUtf16(c.table), c.id);
        asked.clear();
        f->DodajPlik(file(u"a.jpg"_s));
        EXPECT_EQ(asked, QStringList { t("Resstrings_IDS_plik_nie_powiazany") });
        asked.clear();
        // Two files dropped together give one message, because the record is at fault and not the
        // single file.
        f->UpuszczonePliki({ file(u"a.jpg"_s), file(u"b.jpg"_s) });
        EXPECT_EQ(asked, QStringList { t("Resstrings_IDS_plik_nie_powiazany") });
        EXPECT_FALSE(QFile::exists(company(u"a.jpg"_s)));
        EXPECT_FALSE(QFile::exists(company(u"b.jpg"_s)));
        EXPECT_TRUE(entries(f).isEmpty());
        vcl::Free(form);
        form = nullptr;
    }
    // Counts the whole table, since a wrongly stored row could sit under another table number or
    // id than the ones tried.
    TADOQuery q;
    q.SetConnection(Baza());
    q.SQL()->SetText(u"select count(*) as n from dokument_plik"_s);
    q.Open();
    EXPECT_EQ(q.FieldByName(u"n"_s)->AsInteger(), 0);
}

TEST_F(LinkedFiles, ALinkTheDatabaseRefusesIsNotShownAndLeavesNoCopy)
{
    // Companies are checked: company 99 does not exist.
    auto *f = frame(u"firma"_s, 99);
    f->DodajPlik(file(u"a.jpg"_s));
    // The database finds no such company, and the user is told that the record was deleted.
    EXPECT_EQ(asked.last(), t("Resstrings_IDS_Rekord_usuniety"));
    EXPECT_TRUE(entries(f).isEmpty());
    EXPECT_FALSE(QFile::exists(company(u"a.jpg"_s)));

    // A server error: shown by the call, and nothing listed.
    asked.clear();
    vcl::Free(form);
    form = nullptr;
    auto *g = frame(u"firma"_s, 1);
    // Armed once the frame is open, so that the failure meets the adding and not the queries that
    // fill the list.
    ado::faults::failNext(host.FilePath(u"baza/KolmarMDF.db"_s), 1, 547, u"23000"_s,
        u"Naruszenie ograniczenia (test)"_s);
    g->DodajPlik(file(u"b.jpg"_s));
    // The server's text must come up in exactly one box; a second report of the same error would
    // fail here.
    EXPECT_TRUE(asked.filter(u"Naruszenie ograniczenia (test)"_s).size() == 1)
        << asked.join('|').toStdString();
    EXPECT_TRUE(entries(g).isEmpty());
    EXPECT_TRUE(links(10, 1).isEmpty());
}

TEST_F(LinkedFiles, VehiclesAlsoListTheFilesLinkedWithTableZero)
{
    // Only the first two rows belong to vehicle 5. The third has the same id in another table, the
    // fourth is the right table with another id.
    link(u"PTW\\v8.jpg"_s, 8, 5);
    link(u"PTW\\v0.jpg"_s, 0, 5);
    link(u"PTW\\k.jpg"_s, 1, 5);
    link(u"PTW\\v8inny.jpg"_s, 8, 6);
    auto *f = frame(u"samochod"_s, 5);
    EXPECT_EQ(f->Tabela(), 8);
    QStringList listed = entries(f);
    // Sorted because the test fixes which files are listed, not their order.
    listed.sort();
    EXPECT_EQ(listed, (QStringList { u"PTW\\v0.jpg"_s, u"PTW\\v8.jpg"_s }));
    vcl::Free(form);
    form = nullptr;
    // Table zero is added for vehicles alone: driver 5 does not see v0.jpg, although the id
    // matches.
    EXPECT_EQ(entries(frame(u"kierowca"_s, 5)), QStringList { u"PTW\\k.jpg"_s });
}

TEST_F(LinkedFiles, DeleteRemovesTheLinkThenTheFileAndAlsoLinksWhoseFileIsGone)
{
    placed(u"a.jpg"_s);
    placed(u"b.jpg"_s);
    link(u"PTW\\a.jpg"_s);
    // This file is not created, so the row has to be removable without it.
    link(u"PTW\\brak.jpg"_s);
    link(u"PTW\\b.jpg"_s);
    link(u"PTW\\b.jpg"_s, 1, 2); // the same file linked to another driver
    auto *f = frame();
    ASSERT_EQ(entries(f).size(), 3);

    // After No the selection is still there, so the second call below acts on the same three
    // entries.
    answer = IDNO;
    selectAll(f);
    f->bUsunClick(nullptr);
    EXPECT_EQ(asked, QStringList { t("Resstrings_IDS_Czy_usunac_wpis_z_plikiem") });
    EXPECT_EQ(links().size(), 3);

    answer = IDYES;
    asked.clear();
    f->bUsunClick(nullptr);
    // One question covers the three entries, and neither the missing file nor the one kept for the
    // other driver brings up a message.
    EXPECT_EQ(asked, QStringList { t("Resstrings_IDS_Czy_usunac_wpis_z_plikiem") });
    EXPECT_TRUE(links().isEmpty());
    EXPECT_TRUE(entries(f).isEmpty());
    EXPECT_FALSE(QFile::exists(company(u"a.jpg"_s)));
    // Still the other driver's document.
    EXPECT_TRUE(QFile::exists(company(u"b.jpg"_s)));
    EXPECT_EQ(links(1, 2), QStringList { u"PTW\\b.jpg"_s });
}

// A row naming a path out of the documents folder never reaches that file: deleting drops the
// link and reports the file as kept, opening and mailing pass it by.
TEST_F(LinkedFiles, StoredPathsOutOfTheDocumentsFolderAreNeverTouched)
{
    const QString outside = host.FilePath(u"wazny.txt"_s);
    {
        QFile f(outside);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("abc");
    }
    placed(u"a.jpg"_s);
    link(u"PTW\\a.jpg"_s);
    // Different shapes of a path that leaves the folder: climbing with either separator, an
    // absolute path, a leading backslash and a drive letter. The first two really lead to the file
    // created above, for instance from dokumenty/PTW up two levels to the host's folder.
    const QStringList bad { u"PTW\\..\\..\\wazny.txt"_s, u"../wazny.txt"_s, outside,
        u"\\wazny.txt"_s, u"C:\\wazny.txt"_s };
    for (const QString &path : bad)
        link(path);
    auto *f = frame();
    ASSERT_EQ(entries(f).size(), 1 + bad.size());

    selectAll(f);
    f->bEdycjaClick(nullptr);
    // Only the file inside the folder reached the opener, although the other entries were selected
    // too.
    EXPECT_EQ(opened, QStringList { company(u"a.jpg"_s) });

    f->bUsunClick(nullptr);
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_FALSE(QFile::exists(company(u"a.jpg"_s)));
    // The rows are dropped even for the paths whose files are left alone, so the record is not
    // stuck with entries nobody can remove.
    EXPECT_TRUE(links().isEmpty());
    ASSERT_FALSE(asked.isEmpty());
    // The closing message has to name each path whose file was kept.
    EXPECT_TRUE(asked.last().startsWith(t("Resstrings_IDS_Usuniecie_nieudane")));
    for (const QString &path : bad)
        EXPECT_TRUE(asked.last().contains(path)) << path.toStdString();
}

TEST_F(LinkedFiles, ALinkTheDatabaseKeepsKeepsItsFileAndIsReported)
{
    placed(u"a.jpg"_s);
    link(u"PTW\\a.jpg"_s);
    auto *f = frame();
    select(f, 0);
    // Armed after the selection, so the failure falls on the deletion. The file may go only once
    // its row is gone; otherwise a link would remain that points to nothing.
    ado::faults::failNext(
        host.FilePath(u"baza/KolmarMDF.db"_s), 1, 547, u"23000"_s, u"Powiazanie (test)"_s);
    f->bUsunClick(nullptr);
    EXPECT_EQ(links(), QStringList { u"PTW\\a.jpg"_s });
    EXPECT_TRUE(QFile::exists(company(u"a.jpg"_s)));
    // The entry stays listed as well, so the user can try again.
    EXPECT_EQ(entries(f), QStringList { u"PTW\\a.jpg"_s });
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_TRUE(asked.last().startsWith(t("Resstrings_IDS_Usuniecie_nieudane")));
    EXPECT_TRUE(asked.last().contains(u"PTW\\a.jpg"_s));
}

TEST_F(LinkedFiles, ReadOnlyRefusesAddingScanningDeletingTheDeleteKeyAndDrops)
{
    placed(u"a.jpg"_s);
    link(u"PTW\\a.jpg"_s);
    const QString dropped = file(u"d.jpg"_s);
    // Read-only runs first: the editable pass copies d.jpg into the company folder, and after that
    // its absence could no longer be checked.
    for (bool editable : { false, true }) {
        SCOPED_TRACE(editable);
        auto *f = frame(u"kierowca"_s, 1, editable);
        EXPECT_EQ(f->bNowy->Enabled(), editable);
        EXPECT_EQ(f->bSkanuj->Enabled(), editable);
        EXPECT_EQ(f->bUsun->Enabled(), editable);
        // Copying out and mailing leave the links unchanged, so they stay available in both modes.
        EXPECT_TRUE(f->bKopiujDo->Enabled());
        EXPECT_TRUE(f->bWyslijPlikPrzezMail->Enabled());

        asked.clear();
        // With No the key press only shows whether the question comes; a.jpg has to survive for
        // the check at the end of the pass.
        answer = IDNO;
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
        // The key is sent to the list's widget, so the handler must refuse by itself; the disabled
        // button does not stand in its way.
        QCoreApplication::sendEvent(f->lbListaPlikow->Widget(), &release);
        EXPECT_EQ(asked.size(), editable ? 1 : 0);

        QMimeData mime;
        mime.setUrls({ QUrl::fromLocalFile(dropped) });
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(f->Widget(), &enter);
        EXPECT_EQ(enter.isAccepted(), editable);
        asked.clear();
        answer = IDYES;
        // Sent even where the entering drag was refused, so that the drop itself is tested for
        // read-only and not just the cursor's acceptance.
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(f->Widget(), &drop);
        EXPECT_EQ(QFile::exists(company(u"d.jpg"_s)), editable);
        EXPECT_EQ(links().contains(u"PTW\\d.jpg"_s), editable);
        EXPECT_TRUE(links().contains(u"PTW\\a.jpg"_s));
        vcl::Free(form);
        form = nullptr;
    }
}

TEST_F(LinkedFiles, PreviewByKindOfFile)
{
    placed(u"p.jpg"_s, picture(400, 300));
    // Stored in the Windows-1250 code page, so the Polish letters come out right only if the
    // preview converts from it.
    placed(u"t.txt"_s, rtl::ToCP1250(u"Zażółć gęślą jaźń"_s));
    placed(u"r.rtf"_s,
        "{\\rtf1\\ansi\\ansicpg1250{\\fonttbl{\\f0 Arial;}}"
        "\\f0 Umowa \\'b3\\'f3d\\'9f\\par Strona\\u8364? 2}");
    {
        // The block ends the painter and the writer, which completes the PDF before the frame
        // reads it.
        QPdfWriter pdf(company(u"d.pdf"_s));
        QPainter painter(&pdf);
        painter.drawText(100, 100, u"Dokument"_s);
    }
    placed(u"x.doc"_s);
    // The order of these rows gives the entry numbers used below, from 0 for the picture to 5 for
    // the file that does not exist.
    for (const char16_t *name : { u"p.jpg", u"t.txt", u"r.rtf", u"d.pdf", u"x.doc", u"brak.jpg" })
        link(u"PTW\\"_s + QString::fromUtf16(name));
    auto *f = frame();
    ASSERT_EQ(entries(f).size(), 6);

    // The first entry shows when the window opens.
    EXPECT_TRUE(f->IV32->Visible());
    EXPECT_TRUE(f->ZPanel->Visible());
    EXPECT_FALSE(f->BrakPodgladu->Visible());
    // The bitmap keeps its own size; fitting it into the view changes only the scale it is drawn
    // at.
    EXPECT_EQ(f->IV32->Bitmap()->Width(), 400);
    EXPECT_EQ(f->IV32->ScaleMode(), smOptimal);
    EXPECT_EQ(f->cbScale->ItemIndex(), 0);
    // Best fit has no step to go up or down from, so both zoom buttons are off.
    EXPECT_FALSE(f->bZIn->Enabled());
    EXPECT_FALSE(f->bZOut->Enabled());

    select(f, 1);
    EXPECT_TRUE(f->RE->Visible());
    EXPECT_FALSE(f->IV32->Visible());
    EXPECT_EQ(f->RE->Text().trimmed(), u"Zażółć gęślą jaźń"_s);

    select(f, 2);
    EXPECT_EQ(f->RE->Text(), u"Umowa łódź\r\nStrona€ 2"_s);

    select(f, 3);
    // The PDF viewer may not be available on the machine; then no viewer is created and the notice
    // appears in its place.
    if (TAcroPDF::Available()) {
        ASSERT_NE(f->Przegladarka(), nullptr);
        EXPECT_TRUE(f->Przegladarka()->Visible());
        EXPECT_EQ(f->Przegladarka()->PageCount(), 1);
        EXPECT_FALSE(f->BrakPodgladu->Visible());
    } else {
        EXPECT_EQ(f->Przegladarka(), nullptr);
        EXPECT_TRUE(f->BrakPodgladu->Visible());
    }

    // A kind without a preview and a missing file end in the same notice, and the view of the
    // earlier entry must be hidden.
    for (int i : { 4, 5 }) {
        select(f, i);
        EXPECT_TRUE(f->BrakPodgladu->Visible());
        EXPECT_EQ(f->BrakPodgladu->Caption(),
            t("Resstrings_IDS_dokument__ramka_dokumenty_frame_unit__BrakPodgladu"));
        EXPECT_FALSE(f->IV32->Visible());
        EXPECT_FALSE(f->RE->Visible());
    }

    // Several selected: nothing is shown and the buttons stay as they were.
    f->bKopiujDo->SetEnabled(false);
    // The button was turned off by hand before this, so if selecting several entries refreshed the
    // buttons it would be on again.
    selectAll(f);
    EXPECT_FALSE(f->BrakPodgladu->Visible());
    EXPECT_FALSE(f->IV32->Visible());
    EXPECT_FALSE(f->bKopiujDo->Enabled());
}

TEST_F(LinkedFiles, ZoomButtonsAndTheScaleList)
{
    // Larger than the form's 997 by 766, so fitting must shrink it.
    placed(u"p.jpg"_s, picture(2000, 1500));
    link(u"PTW\\p.jpg"_s);
    auto *f = frame();
    EXPECT_LT(f->IV32->EffectiveScale(), 1.0); // fitted into the view

    // Entry 0 of the list is best fit, and the fixed scales start at 1 with 0.25, below which
    // there is no smaller step.
    f->cbScale->SetItemIndex(1);
    f->cbScaleSelect(nullptr);
    EXPECT_EQ(f->IV32->ScaleMode(), smScale);
    EXPECT_DOUBLE_EQ(f->IV32->Scale(), 0.25);
    EXPECT_FALSE(f->bZOut->Enabled());
    EXPECT_TRUE(f->bZIn->Enabled());

    // Eleven clicks lead from entry 1 to entry 12, the last one, where zooming in turns itself
    // off.
    for (int i = 2; i <= 12; ++i)
        f->bZInClick(nullptr);
    EXPECT_EQ(f->cbScale->ItemIndex(), 12);
    EXPECT_DOUBLE_EQ(f->IV32->Scale(), 5.0);
    EXPECT_FALSE(f->bZIn->Enabled());
    EXPECT_TRUE(f->bZOut->Enabled());

    // Ends only because the button is disabled at the smallest scale; the list must stop at 1 and
    // not slip into best fit at 0.
    while (f->bZOut->Enabled())
        f->bZOutClick(nullptr);
    EXPECT_EQ(f->cbScale->ItemIndex(), 1);
    EXPECT_DOUBLE_EQ(f->IV32->Scale(), 0.25);

    f->cbScale->SetItemIndex(0);
    f->cbScaleSelect(nullptr);
    EXPECT_EQ(f->IV32->ScaleMode(), smOptimal);
    EXPECT_FALSE(f->bZIn->Enabled());
    EXPECT_FALSE(f->bZOut->Enabled());
}

TEST_F(LinkedFiles, CtrlWheelZoomsByNotchesWithinItsRange)
{
    placed(u"p.jpg"_s, picture(1000, 600));
    link(u"PTW\\p.jpg"_s);
    auto *f = frame();
    // One notch of 120 changes the scale by a tenth, two at once by half of that: 2.0 with -240
    // gives 2.0 * 0.95 = 1.9. Less than a notch, such as 5, counts as a full one, and 0 does
    // nothing. A result outside the range is dropped and not cut to the limit: 4.6 * 1.1 = 5.06
    // leaves 4.6, and 0.2 * 0.9 = 0.18 leaves 0.2.
    const struct
    {
        double from;
        int delta;
        double to;
    } cases[] = {
        { 1.0, 120, 1.1 },
        { 1.0, -120, 0.9 },
        { 1.0, 240, 1.05 },
        { 2.0, -240, 1.9 },
        { 1.0, 5, 1.1 },
        { 1.0, -5, 0.9 },
        { 1.0, 0, 1.0 },
        { 4.5, 120, 4.95 },
        { 4.6, 120, 4.6 },
        { 0.25, -120, 0.225 },
        { 0.2, -120, 0.2 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.delta);
        SCOPED_TRACE(c.from);
        // Set for each case, because from best fit the wheel would start at the shown scale and
        // not at the one given here.
        f->IV32->SetScaleMode(smScale);
        f->IV32->SetScale(c.from);
        QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, c.delta),
            Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(f->IV32->Widget(), &wheel);
        EXPECT_NEAR(f->IV32->Scale(), c.to, 1e-9);
    }
    // Kept to show further down that zooming with the wheel does not move the scale list.
    const int selected = f->cbScale->ItemIndex();

    // The point under the mouse stays where it is.
    f->IV32->SetScale(1);
    // Scrolled away from the corner, so that a zoom which ignored the mouse position would shift
    // the point noticeably.
    f->IV32->Scroll(30, 40);
    const TPoint at { 300, 200 };
    const TPoint before = f->IV32->ControlToBitmap(at);
    QWheelEvent wheel(QPointF(at.X, at.Y), QPointF(at.X, at.Y), QPoint(), QPoint(0, 120),
        Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(f->IV32->Widget(), &wheel);
    EXPECT_NEAR(f->IV32->Scale(), 1.1, 1e-9);
    // Whole pixels are compared, so rounding may move the point by one.
    EXPECT_NEAR(f->IV32->ControlToBitmap(at).X, before.X, 1);
    EXPECT_NEAR(f->IV32->ControlToBitmap(at).Y, before.Y, 1);

    // From the best-fit view the zoom starts at what is shown.
    f->IV32->SetScale(1);
    f->IV32->SetScaleMode(smOptimal);
    // Read before the wheel turns, since the zoom switches the mode and the fitted scale is then
    // no longer the effective one.
    const double shown = f->IV32->EffectiveScale();
    bool handled = false;
    f->IV32MouseWheel(f->IV32, TShiftState { ssCtrl }, 120, TPoint { 0, 0 }, handled);
    EXPECT_EQ(f->IV32->ScaleMode(), smScale);
    EXPECT_NEAR(f->IV32->Scale(), shown * 1.1, 1e-9);
    EXPECT_EQ(f->cbScale->ItemIndex(), selected);

    // Ctrl with the middle button: back to 1.
    f->IV32MouseDown(f->IV32, mbMiddle, TShiftState { ssCtrl }, 0, 0);
    EXPECT_DOUBLE_EQ(f->IV32->Scale(), 1.0);
}

TEST_F(LinkedFiles, OpenCopyToAndMailActOnEverySelectedEntry)
{
    placed(u"a.jpg"_s);
    placed(u"b.txt"_s);
    link(u"PTW\\a.jpg"_s);
    link(u"PTW\\b.txt"_s);
    // Selected with the others but without a file, so each action has to cope with a gap in the
    // selection.
    link(u"PTW\\brak.pdf"_s);
    auto *f = frame();
    selectAll(f);

    f->bEdycjaClick(nullptr);
    // The missing file is reported once and does not stop the others from being opened.
    EXPECT_EQ(opened, (QStringList { company(u"a.jpg"_s), company(u"b.txt"_s) }));
    EXPECT_EQ(asked,
        QStringList { TekstZParametrami(
            u"Resstrings_IDS_nie_znaleziono_pliku"_s, company(u"brak.pdf"_s), nullptr) });

    // The mail may be sent after the click has returned, so the test waits for the hook, at most
    // 20 seconds. The promise keeps the message even if it arrives before the future is asked for.
    std::promise<rtl::hooks::MailMessage> sent;
    rtl::hooks::setSendMail([&sent](const rtl::hooks::MailMessage &m) {
        sent.set_value(m);
        return true;
    });
    f->bWyslijPlikPrzezMailClick(nullptr);
    auto mail = sent.get_future();
    ASSERT_EQ(mail.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(mail.get().attachments, (QStringList { company(u"a.jpg"_s), company(u"b.txt"_s) }));

    QTemporaryDir target;
    // Puts a file of the same name in the target folder, so copying a.jpg there has to ask for
    // another name.
    QFile::copy(file(u"stary.jpg"_s), QDir(target.path()).filePath(u"a.jpg"_s));
    ModalResponder folder(u"TBrowseForFolder"_s, [&](vcl::modal::Window &w) {
        w.SetFiles({ target.path() });
        w.Close(mrOk);
    });
    nameAnswers = { { u"a2.jpg"_s } };
    asked.clear();
    f->bKopiujDoClick(nullptr);
    EXPECT_TRUE(QFile::exists(QDir(target.path()).filePath(u"a2.jpg"_s)));
    EXPECT_TRUE(QFile::exists(QDir(target.path()).filePath(u"b.txt"_s)));
    QString report = t("Resstrings_IDS_copy_x_of_y_files");
    // Two of the three selected files were copied; the missing one is counted but not copied.
    report.replace(u"%1"_s, u"2"_s).replace(u"%2"_s, u"3"_s);
    EXPECT_EQ(asked.last(), report);

    // One entry whose copy fails: the error with both paths.
    select(f, 2);
    // With a single entry the count would say little, so the message names the source and the
    // target. The folder responder above is still in place and picks the same folder.
    f->bKopiujDoClick(nullptr);
    EXPECT_EQ(asked.last(),
        TekstZParametrami(u"Resstrings_IDS_blad_kopiowania_pliku"_s, company(u"brak.pdf"_s),
            target.path() + u"/brak.pdf"_s, nullptr));
}

TEST_F(LinkedFiles, OpeningAFileNothingOpensOrThatIsGoneIsTold)
{
    placed(u"a.jpg"_s);
    link(u"PTW\\a.jpg"_s);
    link(u"PTW\\brak.pdf"_s);
    auto *f = frame();
    // The button, the menu and the double click must behave alike, so every case below runs
    // through each of them by way of the control's own event.
    const struct
    {
        const char *route;
        std::function<void()> open;
    } routes[] = {
        { "button", [f] { f->bEdycja->OnClick(f->bEdycja); } },
        { "menu", [f] { f->Otworz1->Click(); } },
        { "double click", [f] { f->lbListaPlikow->OnDblClick(f->lbListaPlikow); } },
    };
    // A refused file was still handed to the opener and is then reported as impossible to open. A
    // missing file is reported without the opener being asked, so its list of opened files is
    // empty.
    const struct
    {
        int entry;
        bool openerTakes;
        QStringList opened;
        QString told;
    } cases[] = {
        { 0, true, { company(u"a.jpg"_s) }, {} },
        { 0, false, { company(u"a.jpg"_s) },
            TekstZParametrami(
                u"Resstrings_IDS_nie_mozna_otworzyc_pliku"_s, company(u"a.jpg"_s), nullptr) },
        { 1, true, {},
            TekstZParametrami(
                u"Resstrings_IDS_nie_znaleziono_pliku"_s, company(u"brak.pdf"_s), nullptr) },
    };
    for (const auto &r : routes)
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(r.route) + " " + std::to_string(c.entry)
                + (c.openerTakes ? " taken" : " refused"));
            // Installed again for each case, because whether the opener takes the file is part of
            // the case.
            rtl::hooks::setOpenDocument([this, &c](const QString &file) {
                opened << file;
                return c.openerTakes;
            });
            opened.clear();
            asked.clear();
            select(f, c.entry);
            r.open();
            EXPECT_EQ(opened, c.opened);
            // An empty text means that no box may appear at all.
            EXPECT_EQ(asked, c.told.isEmpty() ? QStringList() : QStringList { c.told });
        }
}

// "Open with" starts the program the user picks with the file; a program that does not start or
// a file that is gone is told, as the other ways of opening tell it.
TEST_F(LinkedFiles, OpenWithStartsTheProgramTheUserPicks)
{
    placed(u"a.jpg"_s);
    link(u"PTW\\a.jpg"_s);
    link(u"PTW\\brak.pdf"_s);
    auto *f = frame();
    // Answers the choice of program with one fixed path, which is then expected as the first word
    // of the command line.
    ModalResponder pick(u"OtworzZaPomoca"_s, [](vcl::modal::Window &w) {
        w.SetFiles({ u"/usr/bin/true"_s });
        w.Close(mrOk);
    });
    // The expected command is the program followed by the full path of the file. For the missing
    // file it is empty: the program is not started even though it would run.
    const struct
    {
        int entry;
        bool starts;
        QStringList started;
        QString told;
    } cases[] = {
        { 0, true, { u"/usr/bin/true"_s, company(u"a.jpg"_s) }, {} },
        { 0, false, { u"/usr/bin/true"_s, company(u"a.jpg"_s) },
            TekstZParametrami(
                u"Resstrings_IDS_nie_mozna_otworzyc_pliku"_s, company(u"a.jpg"_s), nullptr) },
        { 1, true, {},
            TekstZParametrami(
                u"Resstrings_IDS_nie_znaleziono_pliku"_s, company(u"brak.pdf"_s), nullptr) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.entry) + (c.starts ? " starts" : " does not start"));
        QStringList started;
        // Nothing is really started. A positive result stands for a running program, -1 for one
        // that did not start, which the user must be told.
        rtl::hooks::setStartProgram([&](const QStringList &argv, bool) -> int64_t {
            started = argv;
            return c.starts ? 1 : -1;
        });
        asked.clear();
        select(f, c.entry);
        f->Otwrzzapomoc1Click(nullptr);
        EXPECT_EQ(started, c.started);
        EXPECT_EQ(asked, c.told.isEmpty() ? QStringList() : QStringList { c.told });
    }
}

TEST_F(LinkedFiles, ScanNamesTheDocumentRemembersItsPrefixAndLinksWhatTheScannerMade)
{
    // Stops the clock at 9:41 on 7 March 2024, so the proposed names contain exactly 202403070941.
    rtl::VirtualTime time(EncodeDateTime(2024, 3, 7, 9, 41, 0, 0));
    auto *f = frame();
    QStringList given;
    // What the scanner claims to have made. The lambda sees the variable itself, so changing it
    // between the steps changes the next answer.
    int n = 2;
    // The scanner returns full paths joined by semicolons. No such files are created in this test,
    // so the links follow from the returned text.
    const QString made = f->KatalogFirmy() + u"\\s_1.jpg;"_s + f->KatalogFirmy() + u"\\s_2.jpg"_s;
    const auto scanner = [&](const QString &proposal, QString &result) {
        given << proposal;
        result = made;
        return n;
    };

    nameAnswers = { { u"faktura_202401011200"_s } };
    f->Skanuj(scanner);
    // No prefix is known yet, so the proposal is the time alone.
    EXPECT_EQ(proposed.last(), u"202403070941"_s);
    EXPECT_EQ(given.last(), f->KatalogFirmy() + u"\\faktura_202401011200.jpg"_s);
    // The underscore and the twelve digits of the time are cut off, and the rest is remembered for
    // the next proposal.
    EXPECT_EQ(f->PrefiksSkanu(), u"faktura"_s);
    EXPECT_EQ(links(), (QStringList { u"PTW\\s_1.jpg"_s, u"PTW\\s_2.jpg"_s }));

    n = 3; // more than it wrote: the two there are linked, without a word
    asked.clear();
    nameAnswers = { { u"skan"_s } };
    f->Skanuj(scanner);
    // Still the prefix of the scan before; the name typed now takes effect afterwards.
    EXPECT_EQ(proposed.last(), u"faktura_202403070941"_s);
    EXPECT_EQ(given.last(), f->KatalogFirmy() + u"\\skan.jpg"_s);
    EXPECT_EQ(f->PrefiksSkanu(), u"skan"_s);
    // The same two paths are linked a second time, so a scan does not drop paths that are already
    // there as adding a file does.
    EXPECT_EQ(links().size(), 4);
    EXPECT_TRUE(asked.isEmpty());

    // The scanner still returns the paths, but a count of zero means that none of them is linked.
    n = 0;
    nameAnswers = { { u"x"_s } };
    f->Skanuj(scanner);
    EXPECT_EQ(links().size(), 4);

    nameAnswers = { { u"y"_s, false } };
    f->Skanuj(scanner);
    EXPECT_EQ(asked.last(), t("Resstrings_IDS_anulowano_dod_dok"));
    // After Cancel the scanner was not called a fourth time.
    EXPECT_EQ(given.size(), 3);

    // There is no scanner here: the button says so.
    asked.clear();
    f->bSkanujClick(nullptr);
    EXPECT_EQ(asked, QStringList { t("Resstrings_IDS_brak_skanera") });
}

TEST(ScanNames, ExtensionAndPrefix)
{
    // The extension is added unless the name already ends in exactly ".jpg"; upper case does not
    // count, so "skan.JPG" becomes "skan.JPG.jpg". The prefix loses only a closing underscore with
    // twelve digits: "a_b_202401011200" gives "a_b", while "umowa.jpg" stays whole.
    const struct
    {
        const char16_t *name, *sent, *prefix;
    } cases[] = {
        { u"skan", u"skan.jpg", u"skan" },
        { u"skan.png", u"skan.png.jpg", u"skan.png" },
        { u"skan.JPG", u"skan.JPG.jpg", u"skan.JPG" },
        { u"umowa.jpg", u"umowa.jpg", u"umowa.jpg" },
        { u"a_b_202401011200", u"a_b_202401011200.jpg", u"a_b" },
    };
    for (const auto &c : cases) {
        const QString name = QString::fromUtf16(c.name);
        EXPECT_EQ(framework::scanFileName(name), QString::fromUtf16(c.sent));
        EXPECT_EQ(framework::scanPrefix(name), QString::fromUtf16(c.prefix));
    }
    // Without a prefix there is no leading underscore either, and hours and minutes have two
    // digits each, so 12:05 ends in 1205.
    EXPECT_EQ(framework::scanProposal(QString(), EncodeDateTime(2024, 1, 1, 12, 5, 0, 0)),
        u"202401011205"_s);
    EXPECT_EQ(framework::scanProposal(u"faktura"_s, EncodeDateTime(2024, 1, 1, 12, 5, 0, 0)),
        u"faktura_202401011205"_s);
}

} // namespace
