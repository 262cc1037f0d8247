// The host program: its main window as the system's windows find and message it, and the
// program itself started on a host folder.
#include "funkcje/conn_err_unit.h"
#include "host/core/session.h"
#include "host/startkm/main_form.h"
#include "host/startkm/options.h"
#include "host/startkm/user_language.h"
#include "platform/ado/adodb.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/hooks.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/textfile.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/imglist.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/stdctrls.h"
#include "platform/win/messages.h"
#include "platform/win/process.h"
#include "tests/support/host_fixture.h"
#include "tests/support/modal.h"
#include "tests/support/printers.h"
#include "tests/support/read_only.h"
#include "tests/support/wait_until.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMdiArea>
#include <QProcess>
#include <gtest/gtest.h>

#include <QColor>
#include <QSet>
#include <functional>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The fixture puts the host's main window on top of what HostFixture prepares and makes it
// Application's main form, so that a lookup through Application->MainForm() reaches the same
// object as form. The parameterized fixtures further down inherit this and choose the user by
// overriding Login().
class MainFormTest : public km::test::HostFixture
{
protected:
    void SetUp() override
    {
        // The base goes first, because the window is made on what it sets up: the status line and
        // the menu tested below follow the session's user and language.
        HostFixture::SetUp();
        form = vcl::Create<host::THostMainForm>(Application);
        Application->SetMainForm(form);
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the window goes while the base's set-up still stands under it.
        vcl::Free(form);
        HostFixture::TearDown();
    }

    // The new window belongs to Application, not to the main form, and is left unshown. The main
    // form learns of it when a test announces its handle with Send.
    TForm *Child(const QString &caption)
    {
        TForm *child = vcl::Create<TForm>(Application);
        child->SetCaption(caption);
        children.push_back(child);
        return child;
    }

    // SendMessage returns after the window has handled the message, so a test can check Windows()
    // on the very next line. The messages used here carry what they need in wParam; lParam stays
    // 0.
    LRESULT Send(unsigned msg, uintptr_t wParam)
    {
        return SendMessage(reinterpret_cast<HWND>(form->Handle()), msg, wParam, 0);
    }

    // Null until SetUp has run; TearDown frees it.
    host::THostMainForm *form = nullptr;
    std::vector<QPointer<TForm>> children;
};

TEST_F(MainFormTest, HoldsTheImageListsTheWindowsLookUpByName)
{
    // Each pair is a component name and the fewest images its list may hold. It is a lower bound,
    // so a list may grow without breaking the test, but it may not lose an image at the end.
    const std::pair<const char *, int> lists[] = {
        { "SmallButtonsImageList", 11 },
        { "ilBlueSpeedButtons", 1 },
        { "ilObrazkiDoLejkow", 3 },
        { "ilToBaGlownyStd", 13 },
        { "ilToBaGlownySzare", 13 },
        { "ilToBaGlownyAktyw", 13 },
        { "ilToBaDodatkStd", 69 },
        { "ilToBaDodatkSzare", 69 },
        { "ilToBaDodatkAktyw", 69 },
        { "ilToBaFiltrStd", 1 },
        { "ilToBaFiltrSzare", 1 },
        { "ilToBaFiltrAktyw", 1 },
        { "ilToBaSzEdycjiNewStd", 11 },
        { "ilToBaSzEdycjiNewSzare", 11 },
        { "ilToBaSzEdycjiNewAktyw", 11 },
    };
    for (const auto &[name, atLeast] : lists) {
        // The cast gives null both for a name that is not there and for a component of another
        // class, so the one assertion below covers both.
        auto *list = dynamic_cast<TCustomImageList *>(Application->MainForm()->FindComponent(name));
        ASSERT_NE(list, nullptr) << name;
        EXPECT_GE(list->Count(), atLeast) << name;
        // Height is the size the lists have in common. Width is left out because the two-glyph
        // lists hold images twice as wide as they are high.
        EXPECT_EQ(list->Height(), 16) << name;
    }
    EXPECT_EQ(form->FormStyle(), fsMDIForm);
    // The status line names the user twice, by full name and by login in brackets.
    EXPECT_TRUE(form->StatusLine()->SimpleText().contains("Administrator Systemu (admin)"));
    // The modules are in the menu, enabled when their library is in the host folder, and the
    // drivers' window after them.
    TMenuItem *modules = form->Menu()->Items()->Items(0);
    // An assertion rather than an expectation, since Items(2) is read just after and needs a third
    // entry to exist.
    ASSERT_EQ(modules->Count(), 3);
    EXPECT_EQ(modules->Items(0)->Caption(), "Minimalne stawki wynagrodzenia");
    EXPECT_EQ(modules->Items(2)->Name(), "mKierowcy");
}

TEST_F(MainFormTest, TheWindowsCarryTheProgramsOwnIconAtTheSizesADesktopAsksFor)
{
    // The icon is read from the application object, which Qt uses for windows that set none of
    // their own.
    const QIcon icon = QApplication::windowIcon();
    for (int size : { 16, 32, 48 }) {
        // The exact size must be among those the icon holds. Asking for a pixmap alone would not
        // show it, since Qt scales a larger picture down on request.
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
        const QImage image = icon.pixmap(QSize(size, size)).toImage();
        // The size is asserted before pixels are read at positions worked out from it: for 16 the
        // row is 8, for 48 it is 24.
        ASSERT_EQ(image.size(), QSize(size, size)) << size;
        // The program's blue at the left edge, the letter's white in the middle.
        EXPECT_EQ(image.pixelColor(1, size / 2).rgb(), QColor(26, 92, 144).rgb()) << size;
        // Counts the pixels of the middle row that are exactly white. Blended pixels at the
        // letter's edges do not count, so at least one solid pixel of the letter must fall on that
        // row.
        int white = 0;
        for (int x = 0; x < size; ++x)
            white += image.pixelColor(x, size / 2) == QColor(Qt::white);
        EXPECT_GT(white, 0) << size;
    }
}

TEST_F(MainFormTest, AnEnglishUserMeetsTheHostInEnglish)
{
    // Language 2 is English here and 1 is Polish. It is set before the window is made, because the
    // fixture's own window was already built with the earlier language and a second one is needed
    // to see English captions.
    host::Session::Instance().SetLanguage(2);
    // No owner is given, so the test frees this window itself below.
    auto *english = vcl::Create<host::THostMainForm>(nullptr);
    QStringList captions;
    // The captions are gathered over two levels, menu and entry, and joined as "&Tools/Exit". An
    // entry found under the wrong menu therefore fails as well as a wrong caption.
    TMenuItem *bar = english->Menu()->Items();
    for (int i = 0; i < bar->Count(); ++i)
        for (int j = 0; j < bar->Items(i)->Count(); ++j)
            captions << bar->Items(i)->Caption() + QStringLiteral("/")
                    + bar->Items(i)->Items(j)->Caption();
    EXPECT_TRUE(captions.contains("&Modules/Minimum wage rates"))
        << captions.join(", ").toStdString();
    EXPECT_TRUE(captions.contains("&Modules/Drivers"));
    EXPECT_TRUE(captions.contains("&Tools/Exit"));
    EXPECT_TRUE(captions.contains("&Windows/Cascade"));
    EXPECT_TRUE(english->StatusLine()->SimpleText().startsWith("User: "));
    vcl::Free(english);
    // Both the host and the report process name months and days as the user reads them.
    host::UseUserLanguage(host::Session::Instance().LanguageKey());
    // The month names count from 0, so January is at index 0, while EncodeDate counts months from
    // 1.
    EXPECT_EQ(FormatSettings.LongMonthNames[0], "January");
    // "mmmm" is the full month name: 1 May 2024 gives "May 2024" after the English settings and
    // "maj 2024" after the Polish ones.
    EXPECT_EQ(FormatDateTime("mmmm yyyy", EncodeDate(2024, 5, 1)), "May 2024");
    host::UseUserLanguage(QStringLiteral("pl"));
    EXPECT_EQ(FormatDateTime("mmmm yyyy", EncodeDate(2024, 5, 1)), "maj 2024");
    // The session is one object for the whole test program, so the language goes back to Polish
    // here, as the date names did two lines above. The module list then has to give Polish
    // captions again.
    host::Session::Instance().SetLanguage(1);
    EXPECT_EQ(host::Modules().front().caption, "Minimalne stawki wynagrodzenia");
}

// How many pixels show, and in how many colours.
std::pair<int, int> Coverage(const QImage &image)
{
    int shown = 0;
    // A QRgb holds the alpha with the colour, so one colour at two opacities counts as two. Pixels
    // with an alpha of 64 or less, about a quarter opaque, are left out of both counts.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 64) {
                ++shown;
                colours.insert(image.pixel(x, y));
            }
    return { shown, int(colours.size()) };
}

TEST_F(MainFormTest, ToolImagesArePicturesAndTheirGreyFormsAreGrey)
{
    // The pairs give a list and the positions in it whose pictures are looked at; positions that
    // are not named here are not checked.
    const std::pair<const char *, std::vector<int>> used[] = {
        { "ilToBaGlownyStd", { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 } },
        { "ilToBaDodatkStd", { 0, 1, 2, 67, 68 } },
        { "ilToBaFiltrStd", { 0, 1, 2, 3, 4 } },
        { "ilToBaSzEdycjiNewStd", { 1, 2, 3, 4, 10 } },
        { "SmallButtonsImageList", { 6, 7, 9, 10 } },
        { "ilBlueSpeedButtons", { 0 } },
        { "ilToBaRaportyStd", { 1, 3, 4, 5, 6, 7, 8, 9, 26 } },
    };
    for (const auto &[name, indexes] : used) {
        auto *list = dynamic_cast<TCustomImageList *>(Application->MainForm()->FindComponent(name));
        ASSERT_NE(list, nullptr) << name;
        QString greyName = QString::fromLatin1(name);
        // Works out the grey list's name: "ilToBaGlownyStd" becomes "ilToBaGlownySzare". A name
        // without "Std", such as "ilBlueSpeedButtons", comes out unchanged and so finds the same
        // list again.
        greyName.replace(QLatin1String("Std"), QLatin1String("Szare"));
        auto *grey
            = dynamic_cast<TCustomImageList *>(Application->MainForm()->FindComponent(greyName));
        for (int index : indexes) {
            // The picture itself is measured first, with Coverage; its grey form is looked at
            // pixel by pixel further down.
            const auto [shown, colours] = Coverage(list->Image(index));
            // A picture, not a one-colour character mark.
            EXPECT_GT(shown, 20) << name << " " << index;
            // At least 21 visible pixels and at least 4 colours are needed. A character drawn in
            // one flat colour without smoothing would pass the first check but not this one.
            EXPECT_GT(colours, 3) << name << " " << index;
            // There is nothing to compare when no grey list has that name, or when the name did
            // not change and the list found is the coloured one itself.
            if (!grey || grey == list)
                continue;
            const QImage g = grey->Image(index);
            for (int y = 0; y < g.height(); ++y)
                for (int x = 0; x < g.width(); ++x)
                    if (qAlpha(g.pixel(x, y)) > 64) {
                        // Saturation runs from 0 to 255, so below 80 a slight tint still passes as
                        // grey. Nearly transparent pixels are skipped, since their colour cannot
                        // be seen.
                        ASSERT_LT(QColor(g.pixel(x, y)).hsvSaturation(), 80)
                            << greyName.toStdString() << " " << index;
                    }
        }
    }
}

// The same picture, but for the rounding of a conversion between pixel formats.
bool Alike(const QImage &a, const QImage &b)
{
    // Pictures of different sizes are not alike, and stopping here also keeps the loops below
    // inside both images. Two null images have equal sizes and would count as alike, so a caller
    // has to rule those out itself.
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            // The four shifts take blue, green, red and alpha out of the pixel one byte at a time.
            // A difference of up to 3 passes: 120 against 123 is alike, 120 against 124 is not.
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (int shift : { 0, 8, 16, 24 })
                if (std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)) > 3)
                    return false;
        }
    return true;
}

// The report queue's rows show the icon theme's pictures, as the lists do; the six formats of
// files share some of them and are told apart by a tag at their foot.
TEST_F(MainFormTest, TheQueueRowsShowTheIconThemesPicturesAndTellTheFormatsApart)
{
    auto *list = dynamic_cast<TCustomImageList *>(form->FindComponent("ilToBaRaportyStd"));
    ASSERT_NE(list, nullptr);
    // The number is the image's position in the list and the text is the icon theme's name for the
    // picture. Positions 4 and 9 share one picture, and so do 5 and 6.
    const std::pair<int, const char *> pictures[]
        = { { 1, "document-print-preview" }, { 3, "mail-message-new" }, { 4, "x-office-document" },
              { 5, "x-office-spreadsheet" }, { 6, "x-office-spreadsheet" }, { 7, "text-html" },
              { 8, "text-x-generic" }, { 9, "x-office-document" }, { 26, "document-properties" } };
    for (const auto &[index, theme] : pictures) {
        // The theme's picture is asked for at this image's width and both are brought to one
        // format, so that Alike compares images of equal size and equal depth.
        const QImage image = list->Image(index).convertToFormat(QImage::Format_ARGB32);
        const QImage picture = vcl::ThemeImage({ QString::fromLatin1(theme) }, image.width())
                                   .convertToFormat(QImage::Format_ARGB32);
        // A theme without this picture must fail here under its own name, before the comparison.
        ASSERT_FALSE(picture.isNull()) << theme;
        // Above the tag the row shows the theme's picture itself.
        const int top = image.height() / 2;
        // The upper half is compared, rows 0 to 7 of a 16-pixel image. The lower half carries the
        // tag and is expected to differ from the theme for some positions.
        EXPECT_TRUE(
            Alike(image.copy(0, 0, image.width(), top), picture.copy(0, 0, image.width(), top)))
            << index << " " << theme;
    }
    // Goes through the 15 pairs among positions 4 to 9. For the pairs that share a theme picture,
    // 4 with 9 and 5 with 6, the tag is what makes the images differ.
    for (int a = 4; a <= 9; ++a)
        for (int b = a + 1; b <= 9; ++b)
            EXPECT_FALSE(list->Image(a) == list->Image(b)) << a << " " << b;
    // The queue's indicator on the strip is the theme's printer, with a hint.
    auto *indicator = dynamic_cast<TImage *>(form->FindComponent("imgRepqueue"));
    ASSERT_NE(indicator, nullptr);
    EXPECT_FALSE(indicator->Hint().isEmpty());
    // The picture is read back from the control, and the theme is then asked for the same width,
    // so the check holds whatever size the indicator has.
    const QImage shown = indicator->Picture()->Graphic()->ToImage();
    EXPECT_TRUE(Alike(shown.convertToFormat(QImage::Format_ARGB32),
        vcl::ThemeImage({ QStringLiteral("document-print") }, shown.width())
            .convertToFormat(QImage::Format_ARGB32)));
}

TEST_F(MainFormTest, ImagesOfTwoGlyphButtonsHoldThePictureAndItsGreyFormSideBySide)
{
    // Their speed buttons show the left half when enabled and the right half when not.
    const std::pair<const char *, std::vector<int>> used[] = {
        { "SmallButtonsImageList", { 6, 7, 9, 10 } },
        { "ilBlueSpeedButtons", { 0 } },
    };
    // The same two lists were measured whole in an earlier test; here their halves are looked at
    // separately, so that one empty half cannot hide behind the other.
    for (const auto &[name, indexes] : used) {
        auto *list = dynamic_cast<TCustomImageList *>(Application->MainForm()->FindComponent(name));
        ASSERT_NE(list, nullptr) << name;
        for (int index : indexes) {
            const QImage image = list->Image(index);
            const int h = image.height();
            // An image 16 high must be 32 wide. This is asserted first because the right half is
            // cut out starting at column h.
            ASSERT_EQ(image.width(), 2 * h) << name << " " << index;
            const QImage enabled = image.copy(0, 0, h, h);
            // The copy has coordinates of its own starting at 0, so the loops below run from 0 to
            // h although the half began at column h.
            const QImage disabled = image.copy(h, 0, h, h);
            EXPECT_GT(Coverage(enabled).first, 20) << name << " " << index;
            EXPECT_GT(Coverage(disabled).first, 20) << name << " " << index;
            // Grey is required of the disabled half; the enabled one has only to show something.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < h; ++x)
                    if (qAlpha(disabled.pixel(x, y)) > 64) {
                        ASSERT_LT(QColor(disabled.pixel(x, y)).hsvSaturation(), 80)
                            << name << " " << index;
                    }
        }
    }
}

TEST_F(MainFormTest, KeepsTrackOfTheWindowsTheSystemAnnounces)
{
    TForm *list = Child("Lista");
    // The window is announced by its handle, carried in wParam, and the host finds the form that
    // belongs to it.
    Send(WM_OKNO_NOWE, reinterpret_cast<uintptr_t>(list->Handle()));
    // Announced twice, listed once.
    Send(WM_OKNO_TYTUL, reinterpret_cast<uintptr_t>(list->Handle()));
    // An edit window opened from the list (between the two WM_LISTA_EDYCJA) belongs to it.
    list->Show();
    // The list is put in front before the message that follows, because WM_LISTA_EDYCJA carries no
    // handle: the host has to tell for itself which window the edit is opened from.
    list->BringToFront();
    // 0 begins the opening of an edit window and 1 ends it. A window announced in between is taken
    // as belonging to the list.
    Send(WM_LISTA_EDYCJA, 0);
    TForm *edit = Child("Edycja");
    Send(WM_OKNO_TYTUL, reinterpret_cast<uintptr_t>(edit->Handle()));
    Send(WM_LISTA_EDYCJA, 1);
    // Announced after the closing WM_LISTA_EDYCJA, so it is listed among the windows but must not
    // turn up among the list's children.
    TForm *other = Child("Inne");
    Send(WM_OKNO_NOWE, reinterpret_cast<uintptr_t>(other->Handle()));
    Send(WM_OKNO_NOWE, 0x7fff1234); // no window has that handle

    // The windows stand in the order they were first announced. The second announcement of the
    // list and the unknown handle add nothing.
    EXPECT_EQ(form->Windows(), (std::vector<TForm *> { list, edit, other }));
    std::vector<TForm *> found;
    // The relation built up by the messages is read back through the session, which fills the
    // vector it is given.
    host::Session::Instance().FindChildForms(list, &found);
    EXPECT_EQ(found, std::vector<TForm *> { edit });

    // The message takes the window off the host's list but leaves the window itself alive, so the
    // test frees it afterwards.
    Send(WM_OKNO_USUNIETE, reinterpret_cast<uintptr_t>(other->Handle()));
    EXPECT_EQ(form->Windows(), (std::vector<TForm *> { list, edit }));
    vcl::Free(other);
}

TEST_F(MainFormTest, AModuleWithoutRightsOrLibraryIsNotOpened)
{
    // The row makes the module known to the database while no library of that name is put in the
    // folder. That leaves loading as the step that fails.
    Baza()->Execute("insert into dll (nazwa, kod) values ('zaginiony.dll', 'ROZ_ZAGINIONY')");
    std::vector<QString> shown;
    // Answers the message boxes as they come up and keeps their texts. A box is modal, so without
    // the Close the call that showed it would not come back.
    km::test::ModalResponder responder("TMessageForm", [&](vcl::modal::Window &box) {
        shown.push_back(box.Text);
        box.Close(IDOK);
    });
    // This module has neither a row nor a library, and the message is about rights: the rights are
    // looked at before the library is.
    EXPECT_FALSE(form->OpenModule("nieznany.dll"));
    EXPECT_FALSE(form->OpenModule("zaginiony.dll"));
    EXPECT_EQ(shown,
        (std::vector<QString> { "Brak uprawnień do modułu nieznany.dll.",
            "Nie można załadować modułu zaginiony.dll." }));
}

// The host's own boxes read in the user's language: an English user reads them in English.
TEST_F(MainFormTest, AnEnglishUserReadsTheHostsBoxesInEnglish)
{
    // With the upgrade library gone, RunUpgrade has to show its loading error, which is the third
    // box expected below.
    ASSERT_TRUE(QFile::remove(host.FilePath("aktualizacje/aktualizacja_4_5_001_4_5_001_r08.so")));
    Baza()->Execute("insert into dll (nazwa, kod) values ('zaginiony.dll', 'ROZ_ZAGINIONY')");
    // The main window was made before this change, so English boxes show that a text is looked up
    // when the box appears and not when the window is built.
    host::Session::Instance().SetLanguage(2);
    std::vector<QString> shown;
    km::test::ModalResponder responder("TMessageForm", [&](vcl::modal::Window &box) {
        shown.push_back(box.Text);
        box.Close(IDOK);
    });
    EXPECT_FALSE(form->OpenModule("nieznany.dll"));
    EXPECT_FALSE(form->OpenModule("zaginiony.dll"));
    // -1 means that the library was not loaded, apart from 0 and 1, which tell how a run ended.
    EXPECT_EQ(form->RunUpgrade(), -1);
    // Put back before the texts are compared, so the shared session is in Polish again whatever
    // the comparison gives.
    host::Session::Instance().SetLanguage(1);
    // The texts name the library as the database world does, with a backslash and .dll, although
    // the file removed above has a forward slash and .so.
    EXPECT_EQ(shown,
        (std::vector<QString> { "You have no right to open the module nieznany.dll.",
            "The module zaginiony.dll cannot be loaded.",
            "The database update library aktualizacje\\aktualizacja_4_5_001_4_5_001_r08.dll "
            "cannot be loaded." }));
}

// A login the host refuses is told in the language of its user, else in the database's
// default one; the session is then started again for the next test's user.
TEST_F(MainFormTest, ARefusedLoginIsToldInItsUsersLanguage)
{
    // An active user would be let in, so the account is switched off first. Its language is
    // English, while the account inserted below has language 1, Polish.
    Baza()->Execute("update uzytkownik set czy_aktywny = 0 where uzytkownik = 'jkowalski'");
    Baza()->Execute("insert into uzytkownik (uzytkownik, czy_aktywny, id_jezyka)"
                    " values ('wylaczony', 0, 1)");
    const struct
    {
        const char *login;
        const char *told;
    } cases[] = {
        { "jkowalski", "The user account jkowalski is not active" },
        { "wylaczony", "Konto użytkownika wylaczony jest nieaktywne" },
        { "nieznany", "Unknown user: nieznany" }, // the demo's default language is English
    };
    for (const auto &c : cases) {
        // Stays empty when Start throws nothing, so a login that is wrongly let in fails the
        // comparison below.
        QString told;
        try {
            host::Session::Instance().Start(host.Path(), QString::fromLatin1(c.login));
        } catch (const vcl::Exception &e) {
            told = e.Message;
        }
        EXPECT_EQ(told, QString::fromUtf8(c.told)) << c.login;
    }
    // This login must succeed: it stands outside the try block, and an exception here fails the
    // test.
    host::Session::Instance().Start(host.Path(), Login());
}

TEST_F(MainFormTest, AModuleWhoseEntryPointThrowsIsReportedAndTheHostGoesOn)
{
    // The file is put there as .so while the database row says .dll; the host finds the one from
    // the other.
    ASSERT_TRUE(QFile::copy(KM_FAKE_FAILING_MODULE, host.FilePath("zawodny.so")));
    Baza()->Execute("insert into dll (nazwa, kod) values ('zawodny.dll', 'ROZ_ZAWODNY')");
    std::vector<QString> shown;
    km::test::ModalResponder responder("TMessageForm", [&](vcl::modal::Window &box) {
        shown.push_back(box.Text);
        box.Close(IDOK);
    });
    // As a menu item opens it: from a handler the event loop runs.
    const auto openFromTheLoop = [this] {
        // Two flags are needed, because a false opened could mean either that the module failed or
        // that the handler has not run yet.
        bool ran = false, opened = false;
        // The queued connection makes the call run from the event loop and not inside this
        // statement. The locals are captured by reference, which works because WaitUntil keeps
        // this function waiting for the handler.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [&] {
                // Set before the module is opened: should an exception leave OpenModule, nothing
                // after the call would run, and the wait below must still end. In that case opened
                // keeps its false.
                ran = true;
                opened = form->OpenModule("zawodny.dll");
            },
            Qt::QueuedConnection);
        km::test::WaitUntil([&] { return ran; });
        return opened;
    };
    EXPECT_FALSE(openFromTheLoop());
    // The user gets the general text; the type and message of the exception go to the log, which
    // is read next.
    EXPECT_EQ(shown, std::vector<QString> { TApplication::UnexpectedErrorText() });
    QString log;
    rtl::ReadTextFile(host.FilePath("debug.log"), log, rtl::TextEncoding::Utf8);
    EXPECT_TRUE(log.contains("std::runtime_error: module start-up failed: missing table"))
        << log.toStdString();
    // The host goes on: the module opens the next time.
    EXPECT_TRUE(openFromTheLoop());
    // Still the one box from the first attempt: the second opening showed nothing.
    EXPECT_EQ(shown.size(), 1u);
}

TEST_F(MainFormTest, TheReportQueueSitsOnTheMainWindowAndOpensFromItsImage)
{
    // Removed first so that the next call finds no library. It also lets the copy below succeed,
    // since QFile::copy does not overwrite a file.
    QFile::remove(host.FilePath("repqueue.so"));
    // A missing queue library is not a failure: the call answers true and leaves ReportQueue()
    // null.
    EXPECT_TRUE(form->StartReportLibraries()); // no queue library: nothing to start
    EXPECT_EQ(form->ReportQueue(), nullptr);

    ASSERT_TRUE(QFile::copy(KM_FAKE_REPQUEUE, host.FilePath("repqueue.so")));
    ASSERT_TRUE(form->StartReportLibraries());
    TFrame *queue = form->ReportQueue();
    ASSERT_NE(queue, nullptr);
    // The main window owns the frame, so the queue goes when the window is freed and the test does
    // not free it.
    EXPECT_EQ(queue->Owner(), form);
    EXPECT_FALSE(queue->Visible());

    auto *image = dynamic_cast<TImage *>(form->FindComponent("imgRepqueue"));
    ASSERT_NE(image, nullptr);
    // The handler is called directly, as a click would call it. It works as a switch: this call
    // shows the queue and the next one hides it.
    image->OnClick(image);
    EXPECT_TRUE(queue->Visible());
    // The queue sits against the right edge, so its left position plus its width is the whole
    // client width.
    EXPECT_EQ(queue->Left() + queue->Width(), form->ClientWidth());
    // The child windows make room for it rather than lie under it.
    EXPECT_EQ(form->MdiArea()->geometry().right() + 1, queue->Left());
    // Hiding the queue must also give its room back, so the child windows' area then reaches the
    // right edge again. QRect::right() is the last column inside the area, 799 for a width of 800
    // starting at 0, hence the 1 added in both checks.
    image->OnClick(image);
    EXPECT_FALSE(queue->Visible());
    EXPECT_EQ(form->MdiArea()->geometry().right() + 1, form->ClientWidth());
    // Starting again keeps the queue that is already there: the same frame comes back and no
    // second one is made.
    EXPECT_TRUE(form->StartReportLibraries());
    EXPECT_EQ(form->ReportQueue(), queue);
}

TEST_F(MainFormTest, RunsTheDatabaseUpgradeFromItsMenuAndShowsTheResultWithTheLog)
{
    rtl::VirtualTime time;
    auto *item = dynamic_cast<TMenuItem *>(form->FindComponent("mAktualizacja"));
    ASSERT_NE(item, nullptr);
    // What the result window showed is copied while it is open, since its labels and the progress
    // bar cannot be read in that state once it has closed.
    struct Shown
    {
        QString summary;
        QString log;
        int progress;
        bool progressVisible;
    };
    std::vector<Shown> shown;
    km::test::ModalResponder responder("AktualizacjaWynikForm", [&](vcl::modal::Window &w) {
        auto *summary = dynamic_cast<TLabel *>(w.Form->FindComponent("lblWynik"));
        auto *log = dynamic_cast<TMemo *>(w.Form->FindComponent("mLog"));
        // The line breaks are made plain "\n" so that the expected texts can be written that way.
        shown.push_back({ summary->Caption(), log->Lines()->Text().replace("\r\n", "\n"),
            form->UpgradeProgress()->Position(), form->UpgradeProgress()->Showing() });
        w.Close(mrOk);
    });

    // The click runs the whole upgrade and returns after the responder has closed the result
    // window, so shown is already filled on the next line.
    item->Click();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].summary, "Aktualizacja zakończona powodzeniem.");
    EXPECT_TRUE(shown[0].log.startsWith("aktualizacja_4_5_001_4_5_001_r08.so (1.0.0.3):"))
        << shown[0].log.toStdString();
    EXPECT_TRUE(shown[0].log.contains("Zakończono aktualizacje tłumaczeń."));
    EXPECT_EQ(shown[0].progress, 100);
    EXPECT_FALSE(form->UpgradeProgress()->Showing()); // gone once the result is read
    // Reads the release from the database itself, so the success shown to the user is checked
    // against what was stored.
    TADOQuery release;
    release.SetConnection(Baza());
    release.SQL()->SetText("select wartosc from ustawienia where co = 'release'");
    release.Open();
    EXPECT_EQ(release.Fields()->Fields(0)->AsString(), "08");

    // The database is at the new release now: it is told so, and nothing is said to have
    // failed.
    QStringList told;
    km::test::ModalResponder box("TMessageForm", [&](vcl::modal::Window &w) {
        told << w.Text;
        w.Close(IDOK);
    });
    // The answer is 0 as after a successful run, but no result window opens: shown still has one
    // entry and the message box speaks instead.
    EXPECT_EQ(form->RunUpgrade(), 0);
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(told,
        QStringList { "Baza danych jest aktualna (wersja 4.5.001 r08). Aktualizacja nie jest "
                      "potrzebna." });
    EXPECT_FALSE(form->UpgradeProgress()->Showing());

    // A database at a release the library does not know is refused, and told why.
    TADOQuery other;
    other.SetConnection(Baza());
    // The library upgrades from r07. Release 05 is neither that nor the new 08, so the run is
    // refused with the result window and answers 1.
    other.SQL()->SetText("update ustawienia set wartosc = '05' where co = 'release'");
    other.ExecSQL();
    EXPECT_EQ(form->RunUpgrade(), 1);
    ASSERT_EQ(shown.size(), 2u);
    const QString refusal = "Zła wersja aktualizacji. Aktualizacja dla wersji bazy: 4.5.001 r07\n"
                            "Aktualna wersja: 4.5.001 r05";
    EXPECT_EQ(shown[1].summary, "Aktualizacja nie powiodła się.\n" + refusal);
    // Trimmed because the text of a memo ends with a line break that the summary does not have.
    EXPECT_EQ(shown[1].log.trimmed(), refusal);
}

// What the library did decides what the user is told: the up-to-date box only when it refused
// a database already at its new version with nothing to resume; any run that failed, resumed or
// not, shows the failure with the library's message and log and answers 1.
struct UpgradeCase
{
    // Becomes the last part of the test's name, so it must be unique among the cases and made of
    // letters, digits or underscores.
    const char *name;
    // The state the database is brought to before the run that is tested. Fresh leaves it as the
    // fixture made it, and Held adds a second connection with an open transaction.
    enum Before { Fresh, FreshBroken, UpToDate, Interrupted, InterruptedBroken, Held } before;
    // What RunUpgrade must answer: 0 for a finished run and for a database already up to date, 1
    // for a failure.
    int result;
    const char *summary; // the result window's first line; null: the up-to-date box instead
    const char *message; // what follows it: the library's message
    const char *logLine; // a line of the log shown
    // Whether the table a4_5_001_r08 must still be there after the run. That is so for the resumed
    // run that fails; the others end without it.
    bool stateTableStays;
};

class UpgradeRunTest : public MainFormTest, public testing::WithParamInterface<UpgradeCase>
{
protected:
    void Execute(const QString &sql)
    {
        TADOQuery q;
        q.SetConnection(Baza());
        // With parameter checking off the text is run as written, and a colon in it is not taken
        // as the start of a parameter.
        q.SetParamCheck(false);
        q.SQL()->SetText(sql);
        q.ExecSQL();
    }
    bool StateTableExists()
    {
        // Counts tables alone. The FreshBroken case leaves a view of the same name behind, and
        // that must not count as a state table.
        return QueryValue("select count(*) from sqlite_master where type = 'table' and name = "
                          "'a4_5_001_r08'")
                   .toInt()
            > 0;
    }
};

TEST_P(UpgradeRunTest, TellsWhatTheLibraryDid)
{
    const UpgradeCase &c = GetParam();
    rtl::VirtualTime time;
    struct Shown
    {
        QString summary;
        QString log;
    };
    std::vector<Shown> shown;
    // The two kinds of window have a responder each, so the test can tell which of them the run
    // chose to show.
    km::test::ModalResponder result("AktualizacjaWynikForm", [&](vcl::modal::Window &w) {
        shown.push_back({ dynamic_cast<TLabel *>(w.Form->FindComponent("lblWynik"))->Caption(),
            dynamic_cast<TMemo *>(w.Form->FindComponent("mLog"))->Lines()->Text() });
        w.Close(mrOk);
    });
    QStringList boxes;
    km::test::ModalResponder box("TMessageForm", [&](vcl::modal::Window &w) {
        boxes << w.Text;
        w.Close(IDOK);
    });

    // A database at the new pair: a whole run brought it there.
    if (c.before == UpgradeCase::UpToDate || c.before == UpgradeCase::Interrupted
        || c.before == UpgradeCase::InterruptedBroken) {
        // Three of the starting states need a database already at r08, so a whole upgrade is run
        // first. Its result window is dropped from shown, leaving there what the tested run shows.
        ASSERT_EQ(form->RunUpgrade(), 0);
        shown.clear();
    }
    // An interrupted run left its state table; the later phases are left to do.
    if (c.before == UpgradeCase::Interrupted) {
        // The table is built by hand in the shape the run reads: a phase in nazwa, a step number
        // in nr_pol and its state in stan.
        Execute("create table a4_5_001_r08 (id integer primary key autoincrement, nazwa "
                "nvarchar(20), nr_pol int, stan int)");
        // Steps 1 to 5 of 'baza' get stan 1.
        for (int step = 1; step <= 5; ++step)
            Execute(QStringLiteral("insert into a4_5_001_r08 (nr_pol, nazwa, stan) values (%1, "
                                   "'baza', 1)")
                        .arg(step));
        // This row leaves stan null, unlike the 'baza' rows, so there is a phase for the resumed
        // run to carry on with.
        Execute("insert into a4_5_001_r08 (nr_pol, nazwa) values (1, 'tools')");
    }
    // A state table the run cannot read: the resumed run fails at once.
    if (c.before == UpgradeCase::InterruptedBroken)
        Execute("create table a4_5_001_r08 (id integer)");
    // Something else holds the state table's name: the fresh run cannot create it.
    if (c.before == UpgradeCase::FreshBroken)
        Execute("create view a4_5_001_r08 as select 1 as id");
    // Declared outside the condition so that the second connection, and the transaction it holds,
    // last through RunUpgrade.
    std::unique_ptr<TADOConnection> other;
    if (c.before == UpgradeCase::Held) {
        other = std::make_unique<TADOConnection>();
        // The same connection string leads to the same database, so the transaction opened below
        // stands in the upgrade's way.
        other->SetConnectionString(Baza()->ConnectionString());
        other->SetLoginPrompt(false);
        other->Open();
        other->BeginTrans();
    }

    EXPECT_EQ(form->RunUpgrade(), c.result);
    // The transaction is ended before the state table is looked for, so that the check does not
    // meet the held database itself.
    if (other)
        other->RollbackTrans();
    if (c.summary) {
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
        ASSERT_EQ(shown.size(), 1u);
        const QString message = QString::fromUtf8(c.message);
        // The text must begin with the summary and, when the case has a message, go on with it on
        // the next line. More may follow, so a case need not spell out the library's whole
        // message.
        EXPECT_TRUE(shown[0].summary.startsWith(QString::fromUtf8(c.summary)
            + (message.isEmpty() ? QString() : QStringLiteral("\n") + message)))
            << shown[0].summary.toStdString();
        EXPECT_TRUE(shown[0].log.contains(QString::fromUtf8(c.logLine)))
            << shown[0].log.toStdString();
    } else {
        // A null summary means the up-to-date box, and the case's message and logLine are not
        // read.
        EXPECT_TRUE(shown.empty());
        EXPECT_EQ(boxes,
            QStringList { "Baza danych jest aktualna (wersja 4.5.001 r08). Aktualizacja nie jest "
                          "potrzebna." });
    }
    EXPECT_EQ(StateTableExists(), c.stateTableStays);
    EXPECT_FALSE(form->UpgradeProgress()->Showing());
}

// The values stand in the order of the fields: name, state before, answer, summary, message, log
// line and whether the state table stays.
const UpgradeCase UpgradeCases[] = {
    { "FreshRunOk", UpgradeCase::Fresh, 0, "Aktualizacja zakończona powodzeniem.", "",
        "Zakończono aktualizacje tłumaczeń.", false },
    { "FreshRunFailing", UpgradeCase::FreshBroken, 1, "Aktualizacja nie powiodła się.",
        "Błąd aktualizacji struktury bazy", "Nie utworzono tabeli aktualizacji.", false },
    { "UpToDate", UpgradeCase::UpToDate, 0, nullptr, "", "", false },
    { "InterruptedRunResumedOk", UpgradeCase::Interrupted, 0,
        "Aktualizacja zakończona powodzeniem.", "", "Zakończono aktualizacje tłumaczeń.", false },
    { "InterruptedRunResumedFailing", UpgradeCase::InterruptedBroken, 1,
        "Aktualizacja nie powiodła się.", "Błąd aktualizacji struktury bazy",
        "Nie przygotowano tabeli aktualizacji.", true },
    { "DatabaseHeld", UpgradeCase::Held, 1, "Aktualizacja nie powiodła się.",
        "Baza danych jest używana przez inny program.", "Native: ;1205;", false },
};

// The second argument turns a case into its test name, giving names such as
// Cases/UpgradeRunTest.TellsWhatTheLibraryDid/UpToDate.
INSTANTIATE_TEST_SUITE_P(Cases, UpgradeRunTest, testing::ValuesIn(UpgradeCases),
    [](const testing::TestParamInfo<UpgradeCase> &info) { return std::string(info.param.name); });

TEST_F(MainFormTest, AnUpgradeLibraryThatCannotBeLoadedIsReported)
{
    ASSERT_TRUE(QFile::remove(host.FilePath("aktualizacje/aktualizacja_4_5_001_4_5_001_r08.so")));
    std::vector<QString> shown;
    km::test::ModalResponder responder("TMessageForm", [&](vcl::modal::Window &box) {
        shown.push_back(box.Text);
        box.Close(IDOK);
    });
    EXPECT_EQ(form->RunUpgrade(), -1);
    EXPECT_EQ(shown,
        std::vector<QString> { "Nie można załadować biblioteki aktualizacji "
                               "aktualizacje\\aktualizacja_4_5_001_4_5_001_r08.dll." });
}

// A user with the language key the launcher must be given for that user.
struct ReloginUser
{
    const char *login;
    const char *language;
};

class LogInAgainTest : public MainFormTest, public testing::WithParamInterface<ReloginUser>
{
protected:
    // Chooses the user whose session the test runs in. GoogleTest sets the parameter before SetUp,
    // so it can be read from there.
    QString Login() const override { return QString::fromLatin1(GetParam().login); }
};

// "Zaloguj ponownie" closes the program as "Zakończ" does: every window is asked about its
// unsaved changes first, and one that stays keeps the program running and starts nothing. Only
// then does the launcher start, for the same user in that user's language, waiting for this
// very process to end.
TEST_P(LogInAgainTest, AsksEveryWindowAndStartsTheLauncherOnlyWhenAllClose)
{
    QStringList started;
    // The hook records the command and starts nothing. It refers to started, a local of this test,
    // so the earlier hook is kept and put back before the test ends.
    const rtl::hooks::StartProgramFn previous
        = rtl::hooks::setStartProgram([&](const QStringList &argv, bool) {
              started = argv;
              // 4242 is taken as a started process; the way-back tests below answer -1 for a start
              // that was refused.
              return int64_t(4242);
          });
    form->Show();
    QStringList asked;
    // Both windows' handlers refer to this one flag, so changing it later changes the answer of
    // both.
    bool canClose = false;
    // A closed window may be destroyed on the way, and a QPointer then turns null instead of
    // pointing at a freed form.
    std::vector<QPointer<TForm>> edits;
    for (const char *caption : { "Stawka", "Definicja importu" }) {
        TForm *edit = vcl::Create<TForm>(Application);
        edit->SetCaption(QString::fromUtf8(caption));
        edit->SetFormStyle(fsMDIChild);
        edit->Show();
        // The flags are taken by reference and edit by value, because edit itself ends with each
        // turn of the loop while the handler lives on.
        edit->OnCloseQuery = [&asked, &canClose, edit](TObject *, bool &can) {
            asked << edit->Caption();
            can = canClose;
        };
        edits.emplace_back(edit);
    }

    // The first window asked refuses, and that ends the asking: one caption is recorded, not two.
    EXPECT_FALSE(form->LogInAgain()) << "a window with unsaved changes stayed";
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(started.isEmpty());
    EXPECT_FALSE(Application->Terminated());
    EXPECT_TRUE(form->Visible());
    EXPECT_TRUE(edits[0] && edits[0]->Visible());

    asked.clear();
    canClose = true;
    EXPECT_TRUE(form->LogInAgain());
    // Sorted because the order in which the windows are asked is not part of the rule; after
    // sorting, "Definicja importu" stands before "Stawka".
    asked.sort();
    EXPECT_EQ(asked, (QStringList { "Definicja importu", "Stawka" }));
    EXPECT_TRUE(Application->Terminated());
    // The last value is the name of the running process, by which the launcher knows what to wait
    // for.
    EXPECT_EQ(started,
        (QStringList { host.FilePath("launcherKM"), "-relogin", "-u", GetParam().login, "-lang",
            GetParam().language, "-host", win::ProcessName::Current().ToText() }));
    rtl::hooks::setStartProgram(previous);
    // Frees the windows that closing did not destroy, while the locals their handlers refer to
    // still exist.
    for (const QPointer<TForm> &edit : edits)
        if (edit)
            vcl::Free(edit);
}

INSTANTIATE_TEST_SUITE_P(Users, LogInAgainTest,
    testing::Values(ReloginUser { "admin", "pl" }, ReloginUser { "jkowalski", "en" }),
    [](const testing::TestParamInfo<ReloginUser> &info) { return std::string(info.param.login); });

// Both ways of starting the program again, the host's "Zaloguj ponownie" and the lost-connection
// window's "Uruchom ponownie", start the same launcher command: for the user who asked, in that
// user's language, waiting for this very process to end. When it cannot come (the launcher is
// missing or refuses to start, or nobody is known to come back for) the user is told why, in
// the user's language, and is not left waiting for a program that never appears. Each case runs
// in a program of its own: the menu's way ends it.
enum class WayBackIn { Menu, LostConnection };
// Present leaves the file in place and lets it start, Missing moves the file away, and Refuses
// keeps the file but makes the start answer -1.
enum class LauncherState { Present, Missing, Refuses };

struct WayBackInCase
{
    WayBackIn way;
    const char *login; // empty: the logged-in user's name cannot be found
    const char *language;
    LauncherState launcher;
    // Null also tells the test that LogInAgain must answer true.
    const char *told; // the box's text; none when the launcher started
};

constexpr const char *CannotStartPl = "Nie można uruchomić programu launcherKM.";
constexpr const char *CannotStartEn = "The program launcherKM cannot be started.";
constexpr const char *NoUserPl
    = "Nie można ustalić zalogowanego użytkownika: program nie zostanie uruchomiony ponownie.";
constexpr const char *NoUserEn
    = "The logged-in user cannot be found: the program will not be started again.";

// Each way has eight cases: two users with three launcher states, and an unknown user in two
// languages. The unknown user is paired with a launcher that is present, so the missing name is
// the one possible reason.
const WayBackInCase WaysBackIn[] = {
    { WayBackIn::Menu, "admin", "pl", LauncherState::Present, nullptr },
    { WayBackIn::Menu, "jkowalski", "en", LauncherState::Present, nullptr },
    { WayBackIn::Menu, "admin", "pl", LauncherState::Missing, CannotStartPl },
    { WayBackIn::Menu, "jkowalski", "en", LauncherState::Missing, CannotStartEn },
    { WayBackIn::Menu, "admin", "pl", LauncherState::Refuses, CannotStartPl },
    { WayBackIn::Menu, "jkowalski", "en", LauncherState::Refuses, CannotStartEn },
    { WayBackIn::Menu, "", "pl", LauncherState::Present, NoUserPl },
    { WayBackIn::Menu, "", "en", LauncherState::Present, NoUserEn },
    { WayBackIn::LostConnection, "admin", "pl", LauncherState::Present, nullptr },
    { WayBackIn::LostConnection, "jkowalski", "en", LauncherState::Present, nullptr },
    { WayBackIn::LostConnection, "admin", "pl", LauncherState::Missing, CannotStartPl },
    { WayBackIn::LostConnection, "jkowalski", "en", LauncherState::Missing, CannotStartEn },
    { WayBackIn::LostConnection, "admin", "pl", LauncherState::Refuses, CannotStartPl },
    { WayBackIn::LostConnection, "jkowalski", "en", LauncherState::Refuses, CannotStartEn },
    { WayBackIn::LostConnection, "", "pl", LauncherState::Present, NoUserPl },
    { WayBackIn::LostConnection, "", "en", LauncherState::Present, NoUserEn },
};

// GoogleTest finds this function by the type of its argument and uses it to print the case;
// without it a failure would show the structure's raw bytes.
void PrintTo(const WayBackInCase &c, std::ostream *out)
{
    *out << (*c.login ? c.login : "nobody") << ", " << c.language;
}

class WayBackInTest : public MainFormTest, public testing::WithParamInterface<WayBackInCase>
{
protected:
    QString Login() const override { return QString::fromLatin1(GetParam().login); }
    // After the usual set-up, a case with an empty login has its user's name wiped and the session
    // started again.
    void SetUp() override
    {
        MainFormTest::SetUp();
        if (*GetParam().login)
            return;
        // Nobody to come back for: the administrator's name is gone, in either language.
        TADOQuery q;
        q.SetConnection(Baza());
        // The name becomes empty while the language is kept as a number, 1 for "pl" and 2
        // otherwise, so the box can still be told in the right language.
        q.SQL()->SetText(
            QStringLiteral("update uzytkownik set uzytkownik = '', id_jezyka = %1 where uid = 1")
                .arg(QString::fromLatin1(GetParam().language) == "pl" ? 1 : 2));
        q.ExecSQL();
        // The session has to start again to read the changed row. The main window was already made
        // by then, in the session before it.
        host::Session::Instance().Start(host.Path(), QString());
    }
};

TEST_P(WayBackInTest, StartsTheLauncherForTheUserOrSaysWhyNot)
{
    const WayBackInCase &c = GetParam();
    // Checked first, because the texts and the -lang value expected below both depend on the
    // session's language.
    ASSERT_EQ(host::Session::Instance().LanguageKey(), QString::fromLatin1(c.language));
    const QString launcher = host.FilePath("launcherKM");
    // Keeps every command and not just the last, so that a second start would be noticed.
    std::vector<QStringList> started;
    const rtl::hooks::StartProgramFn previousStart
        = rtl::hooks::setStartProgram([&](const QStringList &argv, bool) {
              started.push_back(argv);
              return c.launcher == LauncherState::Refuses ? int64_t(-1) : int64_t(4242);
          });
    std::vector<int> ended;
    // Records a request to end the process instead of ending the test program with it. The list is
    // expected to stay empty.
    const rtl::hooks::EndProcessFn previousEnd
        = rtl::hooks::setEndProcess([&](int code) { ended.push_back(code); });
    QStringList told;
    km::test::ModalResponder box("MessageBox", [&](vcl::modal::Window &w) {
        told << w.Text;
        w.Close(IDOK);
    });
    form->Show();
    if (c.launcher == LauncherState::Missing) {
        // The rename leaves nothing at the path where the host looks for the launcher.
        ASSERT_TRUE(QFile::rename(launcher, launcher + ".away"));
    }

    if (c.way == WayBackIn::Menu) {
        // Coming back succeeds exactly when there is nothing to tell, so the expected answer is
        // the absence of a text.
        EXPECT_EQ(form->LogInAgain(), !c.told);
    } else {
        PonowneLogowanie();
    }

    const QStringList command { launcher, "-relogin", "-u", QString::fromLatin1(c.login), "-lang",
        QString::fromLatin1(c.language), "-host", win::ProcessName::Current().ToText() };
    // A launcher that refuses was still asked to start, so its command is recorded once. A missing
    // launcher or an unknown user must stop things before any start is tried.
    EXPECT_EQ(started,
        *c.login && c.launcher != LauncherState::Missing ? std::vector<QStringList> { command }
                                                         : std::vector<QStringList> {});
    EXPECT_EQ(told, c.told ? QStringList { QString::fromUtf8(c.told) } : QStringList {});
    // Told before any window closes: the program stays as it is.
    if (c.way == WayBackIn::Menu && (!*c.login || c.launcher == LauncherState::Missing)) {
        // The refusing launcher is left out, because the menu's way starts it after the windows
        // have closed and so learns of the refusal too late for this check.
        EXPECT_TRUE(form->Visible());
    }
    EXPECT_TRUE(ended.empty()) << "the caller ends the program, not the restart";
    // Both hooks refer to locals of this test, so they are replaced before it returns.
    rtl::hooks::setEndProcess(previousEnd);
    rtl::hooks::setStartProgram(previousStart);
}

INSTANTIATE_TEST_SUITE_P(Routes, WayBackInTest, testing::ValuesIn(WaysBackIn),
    [](const testing::TestParamInfo<WayBackInCase> &info) {
        const WayBackInCase &c = info.param;
        // Gives names such as ZalogujPonownie_admin_pl_present. An empty login is written as
        // "nobody", which keeps the names readable and distinct.
        return std::string(c.way == WayBackIn::Menu ? "ZalogujPonownie_" : "UruchomPonownie_")
            + (*c.login ? c.login : "nobody") + "_" + c.language + "_"
            + (c.launcher == LauncherState::Present        ? "present"
                    : c.launcher == LauncherState::Missing ? "missing"
                                                           : "refuses");
    });

TEST(StartKMOptions, TakesWhatItKnowsAndRefusesTheRestWithTheReason)
{
    // The two flags come last and default to false, so a case mentions them only when it expects
    // one to be set.
    struct Case
    {
        QStringList arguments;
        QString login, module, screenshot, error;
        bool relogin = false, help = false;
    };
    // Options meant for Qt, such as -platform with its value or -style=fusion, are passed over
    // without an error. An empty value counts as no value: "-u" followed by "" gives the same kind
    // of error as "--modul" at the end.
    const Case cases[] = {
        { {}, {}, {}, {}, {} },
        { { "-u", "jkowalski", "--modul", "minrates.dll" }, "jkowalski", "minrates.dll", {}, {} },
        { { "--user", "admin", "--screenshot", "a.png", "-relogin" }, "admin", {}, "a.png", {},
            true },
        { { "--help" }, {}, {}, {}, {}, false, true },
        { { "-platform", "offscreen", "-style=fusion", "--modul", "x.dll" }, {}, "x.dll", {}, {} },
        { { "--modlu", "minrates.dll" }, {}, {}, {}, "unknown option '--modlu'" },
        { { "minrates.dll" }, {}, {}, {}, "unknown option 'minrates.dll'" },
        { { "--modul" }, {}, {}, {}, "option '--modul' needs a value" },
        { { "-u", "" }, {}, {}, {}, "option '-u' needs a value" },
    };
    for (const Case &c : cases) {
        const host::StartOptions o = host::ParseStartOptions(c.arguments);
        // Adds the arguments to any failure message, since the loop checks several cases on the
        // same lines.
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        EXPECT_EQ(o.login, c.login);
        EXPECT_EQ(o.module, c.module);
        EXPECT_EQ(o.screenshot, c.screenshot);
        EXPECT_EQ(o.relogin, c.relogin);
        EXPECT_EQ(o.help, c.help);
        EXPECT_EQ(o.error, c.error);
    }
}

TEST(StartKMTest, SaysWhatItAcceptsAndRefusesAnUnknownOptionWithoutADisplay)
{
    km::test::HostFolder folder;
    QProcess startkm;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With both variables gone the program has no display named to it, so it must answer about its
    // options before it needs one.
    env.remove("DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    startkm.setProcessEnvironment(env);
    startkm.start(folder.FilePath("StartKM"), { "--help" });
    ASSERT_TRUE(startkm.waitForFinished(60000));
    EXPECT_EQ(startkm.exitCode(), 0);
    EXPECT_TRUE(startkm.readAllStandardOutput().contains("--modul LIBRARY"));

    // The same QProcess is used again and keeps the environment set above, so this start has no
    // display either.
    startkm.start(folder.FilePath("StartKM"), { "--modlu", "minrates.dll" });
    ASSERT_TRUE(startkm.waitForFinished(60000));
    // A wrong option ends with 2 and speaks on standard error, while help ends with 0 and speaks
    // on standard output.
    EXPECT_EQ(startkm.exitCode(), 2);
    EXPECT_TRUE(startkm.readAllStandardError().startsWith("StartKM: unknown option '--modlu'"));
}

TEST(StartKMTest, StartsOnAFreshFolderAndWritesItsScreenshot)
{
    km::test::HostFolder folder;
    ASSERT_TRUE(QDir(folder.FilePath("baza")).removeRecursively()); // a folder never started before
    QProcess startkm;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform draws into memory, so the window can be made and pictured without a
    // display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    startkm.setProcessEnvironment(env);
    startkm.start(folder.FilePath("StartKM"), { "--screenshot", folder.FilePath("shot.png") });
    // The program has to end by itself after writing the picture, since nothing here closes it.
    ASSERT_TRUE(startkm.waitForFinished(60000));
    EXPECT_EQ(startkm.exitCode(), 0) << startkm.readAllStandardError().toStdString();
    // A file that is missing or cannot be read as a picture gives a null image, which the next
    // line catches.
    const QImage shot(folder.FilePath("shot.png"));
    EXPECT_FALSE(shot.isNull());
    EXPECT_GT(shot.width(), 200);
    // The folder was removed above, so the program itself must have made it and the database in
    // it.
    EXPECT_TRUE(QFile::exists(folder.FilePath("baza/KolmarMDF.db")));
}

// A database an earlier build made, which the host must write at its start, may not be written:
// the host names what refuses, its folder or one of its files, in the user's language, and ends.
TEST(StartKMTest, NamesWhatRefusesToWriteTheDatabase)
{
    const struct
    {
        // A path inside the host folder, either the database folder or one of its files; the
        // expected text says "folder" or "plik" to match.
        const char *readOnly;
        const char *login;
        const char *text; // what StartKM says begins so, and names the path
    } cases[] = {
        { "baza", "admin", "Nie można zapisywać w bazie danych: folder " },
        { "baza/KolmarMDF.db", "admin", "Nie można zapisywać w bazie danych: plik " },
        { "baza/KolmarKONFIG.db", "jkowalski", "The database cannot be written: the file " },
        { "baza/KolmarMDF.db", "jkowalski", "The database cannot be written: the file " },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.readOnly) + " " + c.login);
        // A new folder for each case, so that one case's changed databases and read-only path do
        // not reach the next.
        km::test::HostFolder folder;
        for (const char *file : { "baza/KolmarMDF.db", "baza/KolmarKONFIG.db" }) {
            sqlite3 *db = nullptr;
            ASSERT_EQ(
                sqlite3_open(QFile::encodeName(folder.FilePath(file)).constData(), &db), SQLITE_OK);
            // Version 0 makes the database look older than the program, which gives the host a
            // reason to write to it at start. This is done through SQLite directly, and the files
            // are closed before the path is made read-only.
            sqlite3_exec(db, "update schemat_wersja set wersja = 0", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        }
        const QString path = folder.FilePath(QString::fromUtf8(c.readOnly));
        // Declared after folder, so it is destroyed before it at the end of the turn.
        const km::test::ReadOnly readOnly(path);
        // Where the path cannot be made read-only the condition under test does not exist, so the
        // whole test is skipped, with the remaining cases.
        if (!readOnly.Held())
            GTEST_SKIP() << "no read-only mount without the right to mount";
        QProcess startkm;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        startkm.setProcessEnvironment(env);
        // The user given with -u decides the language of the message: admin reads Polish and
        // jkowalski English.
        startkm.start(folder.FilePath("StartKM"),
            { "-u", c.login, "--screenshot", folder.FilePath("shot.png") });
        ASSERT_TRUE(startkm.waitForFinished(60000));
        EXPECT_EQ(startkm.exitCode(), 1);
        const QString said = QString::fromUtf8(startkm.readAllStandardError());
        // Looks for the text anywhere in the output, so other lines may come before it. The path
        // must follow the text at once, absolute and with the system's own separators.
        EXPECT_TRUE(said.contains(QStringLiteral("StartKM: ") + QString::fromUtf8(c.text)
            + QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())))
            << said.toStdString();
    }
}

} // namespace
