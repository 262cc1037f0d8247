/*
 * Drives the window that lists generated files, from filling its labels to opening a file or its
 * folder. The fixture makes a new form for each test and puts its own open-document hook in place,
 * so no program is started and the requested targets land in otwarte. A test assigns the names to
 * okno->pliki first and then calls UstawPliki with their count; after that it clicks labels or
 * menu items and compares otwarte. Where opening should fail, the test also answers the MessageBox
 * and collects its text.
 */
#include "report/repengine/generated_files_form.h"

#include "funkcje/translation.h"
#include "platform/rtl/hooks.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/stdctrls.h"
#include "platform/win/messages.h"
#include "tests/support/host_fixture.h"
#include "tests/support/modal.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

class GeneratedFiles : public km::test::HostFixture
{
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        km::test::reportModalFailuresToGTest();
        // Returning true reports the document as opened; tests of a refused file put in a hook
        // that returns false.
        rtl::hooks::setOpenDocument([this](const QString &cel) {
            otwarte << cel;
            return true;
        });
        folder = host.FilePath(u"Raporty"_s);
        QDir().mkpath(folder);
        okno.reset(vcl::Create<Tgeneruj_form>(Application));
    }
    void TearDown() override
    {
        // The form goes while the host fixture still stands, and the hook is cleared because it
        // captures this test object.
        okno.reset();
        rtl::hooks::setOpenDocument({});
        HostFixture::TearDown();
    }

    // n files in the reports folder, named as the system names them (with '\').
    QStringList Pliki(int n, bool utworz = true)
    {
        // Pliki(2) creates raport_1.pdf and raport_2.pdf with '/' but returns them with '\' before
        // the name. With utworz false the names come back with no files made for them.
        QStringList wynik;
        for (int i = 0; i < n; ++i) {
            const QString nazwa = u"raport_%1.pdf"_s.arg(i + 1);
            if (utworz) {
                QFile f(folder + u'/' + nazwa);
                EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            }
            wynik << folder + u'\\' + nazwa;
        }
        return wynik;
    }

    TLabel *Etykieta(int j)
    {
        // Null when the form has no label of that number.
        return qobject_cast<TLabel *>(okno->FindComponent(u"Label%1"_s.arg(j)));
    }

    int WysokoscDla(int wiersze)
    {
        // The form height for a number of rows: they start at Label2's top, each takes a label's
        // height plus 7, and the ok button with 37 below it follows. Three rows thus add three
        // times (label height + 7).
        return okno->Label2->Top() + (okno->Label2->Height() + 7) * wiersze + okno->ok->Height()
            + 37;
    }

    struct Free
    {
        // The form is released through vcl::Free instead of a plain delete.
        void operator()(Tgeneruj_form *f) const { vcl::Free(f); }
    };
    std::unique_ptr<Tgeneruj_form, Free> okno;
    QString folder;
    QStringList otwarte;
};

TEST_F(GeneratedFiles, TranslatedTexts)
{
    EXPECT_EQ(okno->Caption(), PobierzTekstZasobu(u"Resstrings_IDS_TworzeniePlikow"_s));
    EXPECT_EQ(okno->Label1->Caption(), PobierzTekstZasobu(u"Resstrings_IDS_wygenerowano_pliki"_s));
    EXPECT_EQ(okno->Otworzlokalizacjepliku->Caption(),
        PobierzTekstZasobu(u"Resstrings_IDS_Otworz_lokalizacje_pliku"_s));
    for (const QString &t : { okno->Caption(), okno->Label1->Caption(), okno->Otworz->Caption(),
             okno->Otworzlokalizacjepliku->Caption() })
        EXPECT_FALSE(t.startsWith(u"Resstrings_"_s)) << t.toStdString();
}

TEST_F(GeneratedFiles, ThreeFilesShowThreeLinks)
{
    okno->pliki = Pliki(3);
    okno->UstawPliki(3);
    // Label j stands for file j - 1, so three files light up labels 2, 3 and 4 and leave 5 to 11
    // hidden.
    for (int j = 2; j <= 11; ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(Etykieta(j)->Visible(), j <= 4);
    }
    // The system writes its paths with '\\': the user sees them with this desktop's separators.
    EXPECT_EQ(okno->Label3->Caption(), folder + u"/raport_2.pdf"_s);
    EXPECT_EQ(okno->Label3->Hint(), folder + u"/raport_2.pdf"_s);
    EXPECT_FALSE(okno->Label12->Visible());
    EXPECT_EQ(okno->Height(), WysokoscDla(3));
    EXPECT_EQ(okno->ok->Top(), okno->Height() - okno->ok->Height() - 37);

    okno->Label3->Click();
    EXPECT_EQ(otwarte, QStringList { folder + u"/raport_2.pdf"_s });
}

TEST_F(GeneratedFiles, TwelveFilesShowTenAndTheFolderRow)
{
    okno->pliki = Pliki(12);
    okno->UstawPliki(12);
    for (int j = 2; j <= 11; ++j)
        EXPECT_TRUE(Etykieta(j)->Visible()) << j;
    EXPECT_EQ(okno->Label11->Caption(), folder + u"/raport_10.pdf"_s);
    EXPECT_TRUE(okno->Label12->Visible());
    EXPECT_EQ(okno->Label12->Cursor(), crHandPoint);
    // Eleven rows: ten file links and the folder row in Label12.
    EXPECT_EQ(okno->Height(), WysokoscDla(11));

    okno->Label12->Click();
    okno->Otworzlokalizacjepliku->Click();
    EXPECT_EQ(otwarte, (QStringList { folder + u'/', folder + u'/' }));
}

TEST_F(GeneratedFiles, DeletedFileOrBareNameOpensNothing)
{
    okno->pliki = Pliki(2);
    okno->UstawPliki(2);
    // The file goes after the labels are filled, so it is the click that has to notice it is
    // missing.
    QFile::remove(folder + u"/raport_1.pdf"_s);
    QStringList komunikaty;
    km::test::ModalResponder box(u"MessageBox"_s, [&](vcl::modal::Window &w) {
        komunikaty << w.Text;
        w.Close(IDOK);
    });
    okno->Label2->Click();
    EXPECT_TRUE(otwarte.isEmpty());
    EXPECT_EQ(komunikaty,
        QStringList { TekstZParametrami(
            u"Resstrings_IDS_nie_znaleziono_pliku"_s, folder + u"/raport_1.pdf"_s, nullptr) });

    // A name without any folder: neither "..." nor the folder item has a folder to open.
    okno->pliki = QStringList { u"raport.pdf"_s };
    okno->UstawPliki(1);
    // The handler is called directly, so the check does not depend on Label12 being visible for a
    // single name.
    okno->Label12Click(okno->Label12);
    okno->Otworzlokalizacjepliku->Click();
    EXPECT_TRUE(otwarte.isEmpty());

    // A folder gone since is said so, as a file is.
    okno->pliki = Pliki(12);
    okno->UstawPliki(12);
    ASSERT_TRUE(QDir(folder).removeRecursively());
    // Drops the text about the deleted file, so the comparison below sees the folder's message
    // alone.
    komunikaty.clear();
    okno->Label12->Click();
    EXPECT_TRUE(otwarte.isEmpty());
    EXPECT_EQ(komunikaty, QStringList { u"Nie znaleziono folderu %1."_s.arg(folder + u'/') });
}

TEST_F(GeneratedFiles, AFileNoProgramOpensIsSaidSo)
{
    okno->pliki = Pliki(2);
    okno->UstawPliki(2);
    rtl::hooks::setOpenDocument([this](const QString &cel) {
        otwarte << cel;
        // The target is recorded even when refused; of these two files only raport_1.pdf fails to
        // open.
        return !cel.endsWith(u"raport_1.pdf"_s);
    });
    QStringList komunikaty;
    km::test::ModalResponder box(u"MessageBox"_s, [&](vcl::modal::Window &w) {
        komunikaty << w.Text;
        w.Close(IDOK);
    });
    okno->Label3->Click();
    EXPECT_TRUE(komunikaty.isEmpty()) << "an opened file needs no word";
    okno->Label2->Click();
    ASSERT_EQ(komunikaty.size(), 1);
    EXPECT_EQ(komunikaty[0],
        TekstZParametrami(
            u"Resstrings_IDS_nie_mozna_otworzyc_pliku"_s, folder + u"/raport_1.pdf"_s, nullptr));
    EXPECT_TRUE(komunikaty[0].startsWith(u"Nie można otworzyć pliku "_s));

    // The folder, from its row and from the menu.
    okno->pliki = Pliki(12);
    okno->UstawPliki(12);
    rtl::hooks::setOpenDocument([this](const QString &cel) {
        otwarte << cel;
        return false;
    });
    // Both ways to the folder must give the same message; the pointer just tells which one this
    // pass clicks.
    for (TObject *droga : { static_cast<TObject *>(okno->Label12),
             static_cast<TObject *>(okno->Otworzlokalizacjepliku) }) {
        komunikaty.clear();
        if (droga == okno->Label12)
            okno->Label12->Click();
        else
            okno->Otworzlokalizacjepliku->Click();
        EXPECT_EQ(komunikaty,
            QStringList { TekstZParametrami(
                u"Resstrings_IDS_nie_mozna_otworzyc_folderu"_s, folder + u'/', nullptr) });
    }
}

TEST_F(GeneratedFiles, MenuOpensTheFileItWasOpenedOn)
{
    okno->pliki = Pliki(3);
    okno->UstawPliki(3);
    // Takes the place of a right click on Label4, the third file's label, which the menu item then
    // uses to find its file.
    okno->PopupMenu1->SetPopupComponent(okno->Label4);
    okno->Otworz->Click();
    EXPECT_EQ(otwarte, QStringList { folder + u"/raport_3.pdf"_s });
}

TEST_F(GeneratedFiles, OkClosesTheModalWindow)
{
    okno->pliki = Pliki(1);
    okno->UstawPliki(1);
    int kroki = 0;
    // Set up before ShowModal, which does not return until the window closes; the click on ok has
    // to come from inside it.
    km::test::ModalResponder r(u"Tgeneruj_form"_s, [&](vcl::modal::Window &) {
        ++kroki;
        okno->ok->Click();
    });
    okno->ShowModal();
    EXPECT_EQ(kroki, 1);
    EXPECT_FALSE(okno->Showing());
}

} // namespace
