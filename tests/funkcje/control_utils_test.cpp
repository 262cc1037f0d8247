/*
 * Exercises the helpers around controls: locking the main form, rerouting clicks, reading and
 * setting list values, styling, widths and focus, followed by folder choice and the recognition of
 * an old PDF reader. The tests do not build on each other; each makes its own form or temporary
 * folder, and controls created with the form as owner go away with it. Dialogs are answered by a
 * ModalResponder that lives around the call. State of the whole process, such as the main form and
 * the program path, is set at the start of a test and put back at its end.
 */
#include "funkcje/control_utils.h"

#include "funkcje/file_version.h"
#include "platform/rtl/hostpath.h"
#include "platform/vcl/buttons.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/modal.h"
#include "platform/vdx/vdxcontrols.h"
#include "platform/vdx/vdxdatetimepicker.h"
#include "platform/vdx/vdxedits.h"
#include "tests/support/modal.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>

using namespace Qt::StringLiterals;
using km::test::ModalResponder;

namespace {

// The lock works by scope: its constructor disables the form and shows the hourglass, and its
// destructor restores what it found. If the form is already disabled, it does nothing in either
// place, so a lock inside another leaves the restoring to the outer one.
TEST(TAutoReleaseLock, DisablesTheMainFormForItsLifeUnlessItWasDisabledAlready)
{
    auto *main = vcl::Create<TForm>(Application);
    Application->SetMainForm(main);
    // A cursor other than the default shows that the lock restores the saved one and does not just
    // reset it.
    main->SetCursor(crHandPoint);
    Screen->SetCursor(crDefault);
    {
        TAutoReleaseLock lock;
        EXPECT_FALSE(main->Enabled());
        EXPECT_EQ(main->Cursor(), crHourGlass);
        EXPECT_EQ(Screen->Cursor(), crHourGlass);
    }
    EXPECT_TRUE(main->Enabled());
    EXPECT_EQ(main->Cursor(), crHandPoint);
    EXPECT_EQ(Screen->Cursor(), crDefault);

    main->SetEnabled(false);
    {
        TAutoReleaseLock lock;
        EXPECT_EQ(Screen->Cursor(), crDefault);
    }
    EXPECT_FALSE(main->Enabled()) << "a form it did not disable stays as it was";
    // Application must not keep pointing at a form that is about to be freed.
    Application->SetMainForm(nullptr);
    vcl::Free(main);
}

// The tree is panel with own, inner (holding tool), skipped (holding kept) and noHandler. Buttons
// at any depth below the panel are rerouted, except those below a skipped control and those
// without a handler.
TEST(sNoFocused, ReroutesTheButtonsBelowAControlAndPutsThemBack)
{
    TForm form(nullptr);
    auto *panel = new TPanel(&form);
    panel->SetParent(&form);
    auto *own = new TSpeedButton(&form);
    own->SetParent(panel);
    auto *inner = new TPanel(&form);
    inner->SetParent(panel);
    auto *tool = new TToolButton(&form);
    tool->SetParent(inner);
    auto *skipped = new TPanel(&form);
    skipped->SetParent(panel);
    auto *kept = new TSpeedButton(&form);
    kept->SetParent(skipped);
    auto *noHandler = new TSpeedButton(&form);
    noHandler->SetParent(panel);

    QStringList clicks;
    own->OnClick = [&](TObject *) { clicks << u"own"_s; };
    tool->OnClick = [&](TObject *) { clicks << u"tool"_s; };
    kept->OnClick = [&](TObject *) { clicks << u"kept"_s; };

    sNoFocused guard;
    // The exception has to be registered before the handlers are exchanged, as the exchange is
    // what walks the tree.
    guard.Pomin(skipped);
    guard.PodmienZdarzenia(
        panel,
        [&](TObject *sender) {
            // Written first, so the order in the list shows that the replacement runs before the
            // saved handler.
            clicks << u"guard"_s;
            // The caller's step, then the saved handler with the same sender.
            if (auto saved = guard.ZnajdzZdarzenie(qobject_cast<TComponent *>(sender));
                saved.zdarzenie)
                saved.zdarzenie(sender);
        },
        false);
    own->Click();
    tool->Click();
    kept->Click();
    noHandler->Click();
    // own and tool give two entries each and kept only its own. noHandler gives none, since a
    // replaced handler there would have added another guard entry.
    EXPECT_EQ(clicks, (QStringList { u"guard"_s, u"own"_s, u"guard"_s, u"tool"_s, u"kept"_s }));
    // flaga is false when a saved handler was found and true when there is none, which covers
    // skipped and null components.
    EXPECT_FALSE(guard.ZnajdzZdarzenie(own).flaga);
    EXPECT_TRUE(guard.ZnajdzZdarzenie(kept).flaga);
    EXPECT_FALSE(guard.ZnajdzZdarzenie(kept).zdarzenie);
    EXPECT_TRUE(guard.ZnajdzZdarzenie(nullptr).flaga);

    guard.PrzywrocZdarzenia();
    clicks.clear();
    own->Click();
    tool->Click();
    EXPECT_EQ(clicks, (QStringList { u"own"_s, u"tool"_s }));
    // Restoring also forgets the saved handlers, so a later lookup comes back without one.
    EXPECT_FALSE(guard.ZnajdzZdarzenie(own).zdarzenie);
}

// Items are told apart by their object pointer and not by their text. The flag allows a missing
// object to be added under the given text.
TEST(ComboValues, AddSelectAndReadBack)
{
    TForm form(nullptr);
    auto *combo = new TVDXComboBoxnew(&form);
    combo->SetParent(&form);
    QObject first, second, absent;
    UstawWartoscComboBox(combo, &first, true, u"pierwszy"_s);
    UstawWartoscComboBox(combo, &second, true, u"drugi"_s);
    EXPECT_EQ(combo->Items()->Count(), 2);
    EXPECT_EQ(combo->ItemIndex(), 1);
    EXPECT_EQ(ZwrocWartoscComboBox(combo), &second);
    // The object is already listed, so it is only selected: the new text adds no third item.
    UstawWartoscComboBox(combo, &first, true, u"znowu"_s);
    EXPECT_EQ(combo->Items()->Count(), 2);
    EXPECT_EQ(ZwrocWartoscComboBox(combo), &first);
    // A missing object that may not be added clears the selection, and reading back then gives
    // null.
    UstawWartoscComboBox(combo, &absent, false, u"nie"_s);
    EXPECT_EQ(combo->ItemIndex(), -1);
    EXPECT_EQ(ZwrocWartoscComboBox(combo), nullptr);
    // Null is not added even with the flag set.
    UstawWartoscComboBox(combo, nullptr, true, u"pusty"_s);
    EXPECT_EQ(combo->Items()->Count(), 2);
}

// The form for one object checks it and leaves the other marks alone, while the form for a list
// makes the checked set equal to that list. The flag only allows adding and does not mean checked
// or unchecked.
TEST(CheckListValues, CheckedObjectsInItemOrder)
{
    TForm form(nullptr);
    auto *box = new TVDXCheckListBox(&form);
    QObject a, b, c, absent;
    box->Items()->AddObject(u"a"_s, &a);
    box->Items()->AddObject(u"b"_s, &b);
    UstawWartoscCheckList(box, nullptr, true);
    UstawWartoscCheckList(box, &absent, false);
    EXPECT_EQ(box->Items()->Count(), 2);
    EXPECT_TRUE(ZwrocWartoscCheckList(box).empty());
    UstawWartoscCheckList(box, &c, true);
    EXPECT_EQ(box->Items()->Count(), 3);
    // An item added this way has no text, as the call is given only the object.
    EXPECT_EQ(box->Items()->Strings(2), QString());
    UstawWartoscCheckList(box, &a, false);
    // a was checked although the flag was false, because it was already in the list; c keeps its
    // mark.
    EXPECT_EQ(ZwrocWartoscCheckList(box), (std::deque<TObject *> { &a, &c }));

    // Grayed and disabled are the states a simple pass over the items could leave as they are: b
    // must become fully checked, and a must lose its mark.
    box->SetState(1, cbGrayed);
    box->SetItemEnabled(0, false);
    UstawWartoscCheckList(box, std::deque<TObject *> { &b }, false);
    EXPECT_EQ(ZwrocWartoscCheckList(box), std::deque<TObject *> { &b });
    EXPECT_EQ(box->State(0), cbUnchecked) << "disabled items are unchecked too";
}

TEST(EditStyling, NumberRangeAndBoundLabels)
{
    TForm form(nullptr);
    auto *number = new TVDXFloatEdit(&form);
    UstawZakresFloatEdit(number, 4, 0, 99999.9L);
    UstawZakresFloatEdit(nullptr, 4, 0, 1);
    EXPECT_EQ(number->Decimals(), 4);
    // Both sides are rounded to double, as 99999.9 has no exact binary form and differs between
    // long double and double.
    EXPECT_EQ(double(number->MaxValue()), double(99999.9L));

    auto *label = new TVDXBoundLabel(&form);
    UstawBoundLabel(label, u"Nazwa"_s);
    EXPECT_EQ(label->Caption(), u"Nazwa"_s);
    EXPECT_EQ(label->Font()->Name(), u"Segoe UI"_s);
    EXPECT_EQ(label->LabelLayout(), 1);
    EXPECT_EQ(label->Indent(), 2);
    EXPECT_TRUE(label->Active());

    auto *header = new TVDXBoundLabel(&form);
    // Italic is set beforehand to show that the header style adds bold and keeps what was there.
    header->Font()->SetStyle(TFontStyles { fsItalic });
    UstawBoundLabelNaglowek(header, u"Dane"_s, 150);
    // Red 32, green 111 and blue 175, with red in the lowest byte as TColor stores it.
    EXPECT_EQ(header->Font()->Color(), TColor(32 | (111 << 8) | (175 << 16)));
    EXPECT_EQ(header->Font()->Style(), (TFontStyles { fsItalic, fsBold }));
    EXPECT_EQ(header->LabelLayout(), 4);
    EXPECT_EQ(header->MaxWidth(), 150);
    EXPECT_TRUE(header->Active());
}

// The mark is read from the controls that carry one; other controls and null answer 0. The tag
// likewise falls back to 0 for an object that is not a component.
TEST(ControlMarks, RequiredMarkAndTag)
{
    TForm form(nullptr);
    auto *date = new TVDXDateTimePickerEdit(&form);
    date->SetWymagany(1);
    auto *edit = new TVDXEdit(&form);
    edit->SetWymagany(3);
    auto *panel = new TPanel(&form);
    panel->SetTag(42);
    EXPECT_EQ(CzyWymagany(date), 1);
    EXPECT_EQ(CzyWymagany(edit), 3);
    EXPECT_EQ(CzyWymagany(panel), 0);
    EXPECT_EQ(CzyWymagany(nullptr), 0);
    EXPECT_EQ(ZwrocTag(panel), 42);
    QObject plain;
    EXPECT_EQ(ZwrocTag(&plain), 0);
    EXPECT_EQ(ZwrocTag(nullptr), 0);
}

// The width is the wanted text width, at least the control's width less 23 and at most the room to
// the right screen edge less 23, with 30 added at the end.
TEST(ComboDropDown, TheListIsAsWideAsItsWidestItemWithinTheScreen)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 400, 200);
    auto *combo = new TVDXComboBox(&form);
    combo->SetParent(&form);
    combo->SetBounds(10, 10, 120, 24);
    form.Show();
    // 50 is below the lower bound of 120 - 23 = 97, so the result is 97 + 30 = 127.
    EXPECT_EQ(UstawSzerokoscListyCombo(combo, 50), 120 - 23 + 30);
    combo->Items()->Add(u"krótko"_s);
    combo->Items()->Add(QString(60, QLatin1Char('W')));
    TCanvas canvas;
    // Text has to be measured in the combo's own font, or the expected width would differ from the
    // one the list gets.
    canvas.SetFont(combo->Font());
    const int widest = canvas.TextWidth(QString(60, QLatin1Char('W')));
    const int x = combo->ClientToScreen(TPoint(0, 0)).X;
    const int expected = std::min(widest, Screen->Width() - x - 23) + 30;
    DopasujSzerokoscListyCombo(combo);
    EXPECT_EQ(combo->DroppedWidth(), expected);
    // A width beyond the screen is cut to the room right of the combo before the 30 is added.
    EXPECT_EQ(UstawSzerokoscListyCombo(combo, 100000), Screen->Width() - x - 23 + 30);
}

// The flag set to true ignores visibility only. A disabled parent or one still loading refuses the
// focus either way.
TEST(Focus, EveryParentMustBeReadyEnabledAndVisible)
{
    TForm form(nullptr);
    auto *panel = new TPanel(&form);
    panel->SetParent(&form);
    auto *edit = new TVDXEdit(&form);
    edit->SetParent(panel);
    EXPECT_FALSE(CzyMoznaUstawicFokus(edit, false)) << "the form is not shown yet";
    form.Show();
    EXPECT_TRUE(CzyMoznaUstawicFokus(edit, false));
    panel->SetVisible(false);
    EXPECT_FALSE(CzyMoznaUstawicFokus(edit, false));
    EXPECT_TRUE(CzyMoznaUstawicFokus(edit, true));
    panel->SetVisible(true);
    panel->SetEnabled(false);
    EXPECT_FALSE(CzyMoznaUstawicFokus(edit, true));
    panel->SetEnabled(true);
    // The form is visible and enabled again, so loading is the only reason left for the refusal.
    form.BeginLoading();
    EXPECT_FALSE(CzyMoznaUstawicFokus(edit, true));
    form.EndLoading();
    EXPECT_FALSE(CzyComboMaFokus(&form));
}

TEST(SkrocTekstDoSzerokosci, CutsUntilTheTextAndDotsFit)
{
    TCanvas canvas;
    // The limit is checked by measuring here, so the font must be the one the helper measures
    // with.
    canvas.Font()->SetName(u"Segoe UI"_s);
    canvas.Font()->SetSize(7);
    QString fits = u"Krótki"_s;
    SkrocTekstDoSzerokosci(fits, 0, 500);
    EXPECT_EQ(fits, u"Krótki"_s);
    QString cut = u"Bardzo długi tekst nagłówka kolumny listy"_s;
    SkrocTekstDoSzerokosci(cut, 0, 60);
    EXPECT_TRUE(cut.endsWith(u"..."_s));
    EXPECT_LE(canvas.TextWidth(cut), 60);
    // Without its three dots the result must be an unchanged beginning of the original text.
    EXPECT_TRUE(u"Bardzo długi tekst nagłówka kolumny listy"_s.startsWith(cut.chopped(3)));
    // Not even one letter fits in 2 pixels: the text is cut to nothing and the dots stay.
    QString tiny = u"Tekst"_s;
    SkrocTekstDoSzerokosci(tiny, 0, 2);
    EXPECT_EQ(tiny, u"..."_s);
}

TEST(SystemServices, WindowsVersionAndFolders)
{
    EXPECT_FALSE(CzyWindowsXP());
    EXPECT_TRUE(CzyWindowsVista());
    QTemporaryDir dir;
    EXPECT_TRUE(CzyKatalogIstnieje(dir.path()));
    EXPECT_FALSE(CzyKatalogIstnieje(dir.filePath(u"brak"_s)));
    // A Windows path on a drive that leads nowhere is answered with false.
    EXPECT_FALSE(CzyKatalogIstnieje(u"X:\\dane\\raporty"_s));

    ASSERT_TRUE(QDir(dir.path()).mkdir(u"raporty"_s));
    QString offered;
    ModalResponder choose(u"TBrowseForFolder"_s, [&](vcl::modal::Window &w) {
        offered = w.Text;
        EXPECT_EQ(w.Caption, u"Wybierz katalog"_s);
        w.SetFiles({ dir.filePath(u"raporty"_s) });
        w.Close(mrOk);
    });
    EXPECT_EQ(
        WybierzKatalog(nullptr, u"Wybierz katalog"_s, dir.path()), dir.filePath(u"raporty"_s));
    // Compared as folders and not as strings, so a trailing separator makes no difference.
    EXPECT_EQ(QDir(offered), QDir(dir.path())) << "the initial folder is preselected";
}

TEST(SystemServices, ACancelledOrFilelessChoiceIsEmpty)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(u"plik.txt"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The first dialog is cancelled and the second confirmed with a plain file; both must give an
    // empty path.
    int step = 0;
    ModalResponder choose(u"TBrowseForFolder"_s, [&](vcl::modal::Window &w) {
        if (step++ == 0) {
            w.Close(mrCancel);
            return;
        }
        w.SetFiles({ file.fileName() });
        w.Close(mrOk);
    });
    EXPECT_EQ(WybierzKatalog(nullptr, u"T"_s, QString()), QString());
    EXPECT_EQ(WybierzKatalog(nullptr, u"T"_s, QString()), QString());
}

// Only the number before the first dot counts: 10.1.4 gives 10 and is old, 11.0.23 gives 11 and is
// not. The product name is compared without case. A version that does not start with a number is
// not old, although reading it as 0 would make it so.
TEST(OldReader, AnAdobeReaderOfVersionTenOrOlder)
{
    const struct
    {
        const char *product, *version;
        bool old;
    } cases[] = {
        { "Adobe Reader", "10.1.4", true },
        { "adobe reader", "9.5.0", true },
        { "Adobe Reader", "11.0.23", false },
        { "Adobe Reader", "11", false },
        { "Adobe Reader", "x.1", false },
        { "Foxit Reader", "9.1", false },
    };
    for (const auto &c : cases) {
        TFileInfo info;
        info.ProductName = QString::fromLatin1(c.product);
        info.ProductVersion = QString::fromLatin1(c.version);
        EXPECT_EQ(funkcje::isOldAdobeReader(info), c.old) << c.product << " " << c.version;
    }
}

// The program folder may be one others write: a link at test.pdf does not make its target.
TEST(OldReader, ALinkAsTheTestFileIsNotFollowed)
{
    QTemporaryDir host, elsewhere;
    const QString previous = rtl::ProgramPath();
    rtl::SetProgramPath(host.path());
    // The target does not exist, so opening the link for writing would create it, and its absence
    // afterwards shows that the link was not followed.
    const QString target = elsewhere.filePath(u"made.pdf"_s);
    ASSERT_TRUE(QFile::link(target, host.filePath(u"test.pdf"_s)));
    CzyStaryAdobeReader();
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_TRUE(QFileInfo(host.filePath(u"test.pdf"_s)).isSymLink());
    rtl::SetProgramPath(previous);
}

// The lookup goes from the MIME type to a desktop entry name in mimeapps.list, then to that entry
// below data/applications, and then to the program in its Exec line.
TEST(OldReader, ThePdfProgramOfTheDesktopIsAsked)
{
    QTemporaryDir host, xdg;
    const QString previous = rtl::ProgramPath();
    rtl::SetProgramPath(host.path());
    ASSERT_TRUE(QDir(xdg.path()).mkpath(u"config"_s));
    ASSERT_TRUE(QDir(xdg.path()).mkpath(u"data/applications"_s));
    QFile list(xdg.filePath(u"config/mimeapps.list"_s));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("[Default Applications]\napplication/pdf=acroread.desktop;\n");
    list.close();
    QFile desktop(xdg.filePath(u"data/applications/acroread.desktop"_s));
    ASSERT_TRUE(desktop.open(QIODevice::WriteOnly));
    // OLD_READER is a string literal defined outside this code and joined in at compile time. The
    // quotes keep a path with spaces together.
    desktop.write("[Desktop Entry]\nName=Adobe Reader\nExec=\"" OLD_READER "\" %U\n");
    desktop.close();
    qputenv("XDG_CONFIG_HOME", xdg.filePath(u"config"_s).toUtf8());
    // The system-wide folders point to one that does not exist, so the machine's own associations
    // cannot answer instead.
    qputenv("XDG_CONFIG_DIRS", xdg.filePath(u"none"_s).toUtf8());
    qputenv("XDG_DATA_HOME", xdg.filePath(u"data"_s).toUtf8());
    qputenv("XDG_DATA_DIRS", xdg.filePath(u"none"_s).toUtf8());

    // Only the program is returned, without the quotes and the %U placeholder.
    EXPECT_EQ(funkcje::programOpening(u"application/pdf"_s), QStringLiteral(OLD_READER));
    EXPECT_TRUE(CzyStaryAdobeReader());
    EXPECT_TRUE(QFile::exists(host.filePath(u"test.pdf"_s)));
    // Opening for writing empties the list, which removes the association while the desktop entry
    // stays.
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.close();
    EXPECT_FALSE(CzyStaryAdobeReader()) << "no program for PDF files";
    rtl::SetProgramPath(previous);
}

} // namespace
