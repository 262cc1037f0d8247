// The generation summary: which generated files the user keeps, and what goes with the rest.
#include "report/repqueue/summary_form.h"

#include "platform/ado/adodb.h"
#include "platform/rtl/hooks.h"
#include "platform/vcl/stdctrls.h"
#include "tests/platform/vcl/window_mouse.h"
#include "tests/support/host_fixture.h"
#include "tests/support/modal.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QScopeGuard>

#include <gtest/gtest.h>

namespace {

class SummaryTest : public km::test::HostFixture
{
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        km::test::reportModalFailuresToGTest();
    }

    // Two templates of three files; the path of the second file has an apostrophe.
    QString Document()
    {
        const char *names[] = {"Karta pracy", "Brak zaświadczenia dla Nowaka", "Ewidencja",
                               "Zestawienie", "Brak zatwierdzonych ewidencji", "Delegacje"};
        QString doc = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Szablony>");
        for (int t = 0; t < 2; ++t) {
            doc += QStringLiteral("<Szablon nazwa=\"Szablon %1\">").arg(t + 1);
            for (int f = 0; f < 3; ++f) {
                const int i = t * 3 + f;
                const QString path = host.FilePath(QStringLiteral("gen/plik%1%2.pdf")
                                                       .arg(i)
                                                       .arg(i == 1 ? QStringLiteral("'s") : QString()));
                files << path;
                QDir().mkpath(QFileInfo(path).path());
                QFile file(path);
                file.open(QIODevice::WriteOnly);
                file.write("%PDF");
                TADOQuery q;
                q.SetConnection(Baza());
                q.SQL()->SetText(QStringLiteral(
                    "insert into szablon_raportow_wygenerowane (sciezka, eksport) values (:s, 1)"));
                q.Parameters()->ParamByName(QStringLiteral("s"))->SetValue(Variant(path));
                q.ExecSQL();
                doc += QStringLiteral("<Plik ExportFileName=\"%1\" status_zatwierdzenia=\"%2\" "
                                      "nazwa_raportu=\"%3\"/>")
                           .arg(path.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&apos;")))
                           .arg(i == 0 ? 3 : 2)
                           .arg(QString::fromUtf8(names[i]));
            }
            doc += QStringLiteral("</Szablon>");
        }
        return doc + QStringLiteral("</Szablony>");
    }

    std::map<QString, int> Rows()
    {
        std::map<QString, int> rows;
        TADOQuery q;
        q.SetConnection(Baza());
        q.SQL()->SetText(QStringLiteral("select sciezka, eksport from szablon_raportow_wygenerowane"));
        q.Open();
        for (; !q.Eof(); q.Next())
            rows[q.FieldByName(QStringLiteral("sciezka"))->AsString()]
                = q.FieldByName(QStringLiteral("eksport"))->AsInteger();
        return rows;
    }

    int StateOf(Tpodsumowanie_gen_raport_form *f, int file)
    {
        int seen = -1;
        for (const WierszPodsumowania &w : f->Wiersze)
            if (w.poziom == 1 && ++seen == file)
                return w.stan;
        return -100;
    }

    int RowOf(Tpodsumowanie_gen_raport_form *f, int file)
    {
        int seen = -1;
        for (size_t i = 0; i < f->Wiersze.size(); ++i)
            if (f->Wiersze[i].poziom == 1 && ++seen == file)
                return int(i);
        return -1;
    }

    void ClickState(Tpodsumowanie_gen_raport_form *f, int file, int x)
    {
        const int row = RowOf(f, file);
        f->TreeMouseDown(mbLeft, {}, x, row * f->Tree->DefaultNodeHeight() + 5);
    }

    QStringList files;
};

} // namespace

TEST_F(SummaryTest, OkKeepsTheApprovedFilesAndDeletesTheRestWithTheirRows)
{
    auto *f = PokazPodsumowanieGeneracji(Document(), nullptr, false);
    ASSERT_EQ(f->Wiersze.size(), 8u);
    // A fixed dialog: the window manager offers no sizing, minimising or maximising.
    const QWidget *w = f->Widget();
    EXPECT_EQ(w->minimumSize(), w->maximumSize());
    EXPECT_FALSE(w->windowFlags() & (Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint));
    EXPECT_EQ(f->Label1->Caption(), QStringLiteral("Wygenerowano 1 z 6 raportów"));
    // The no-data file is disabled and stays unapproved whatever is clicked.
    EXPECT_EQ(StateOf(f, 1), 2);
    ClickState(f, 1, 18 + 18 + 5);
    EXPECT_EQ(StateOf(f, 1), 2);
    // A click on the state image toggles; on the text it does nothing.
    ClickState(f, 2, 18 + 18 + 5);
    EXPECT_EQ(StateOf(f, 2), 3);
    ClickState(f, 2, 200);
    EXPECT_EQ(StateOf(f, 2), 3);
    // "Mark all" approves no report made without data, of either kind.
    f->Zaznacz(true);
    EXPECT_EQ(StateOf(f, 4), 2);
    EXPECT_EQ(StateOf(f, 3), 3);
    f->Zaznacz(false);
    ClickState(f, 0, 18 + 18 + 5);
    ClickState(f, 2, 18 + 18 + 5);
    EXPECT_EQ(StateOf(f, 0), 3);
    EXPECT_EQ(StateOf(f, 2), 3);
    f->Button1Click(f->Button1);
    std::map<QString, int> rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[files[0]], 0);
    EXPECT_EQ(rows[files[2]], 0);
    for (int i : {1, 3, 4, 5})
        EXPECT_FALSE(QFileInfo::exists(files[i])) << i; // the apostrophe's file and row too
}

// Two quick clicks on a tick box are two clicks on it; on the report's name they open the file.
TEST_F(SummaryTest, TwoQuickClicksOnATickBoxTickTwiceAndOnTheNameOpenTheFile)
{
    auto *f = PokazPodsumowanieGeneracji(Document(), nullptr, false);
    QStringList opened;
    rtl::hooks::setOpenDocument([&opened](const QString &file) {
        opened << file;
        return true;
    });
    const auto reset = qScopeGuard([] { rtl::hooks::resetAll(); });
    const struct
    {
        const char *what;
        int x;
        bool opens;
    } cases[] = {
        { "the tick box", 18 + 18 + 5, false },
        { "the name", 200, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        opened.clear();
        window_mouse::twoQuickClicks(
            f->Tree->ClientWidget(), QPoint(c.x, RowOf(f, 2) * f->Tree->DefaultNodeHeight() + 5));
        EXPECT_EQ(StateOf(f, 2), 2);
        EXPECT_EQ(opened, c.opens ? QStringList { files[2] } : QStringList {});
    }
    f->Button1Click(f->Button1);
}

// Closing without Ok approves nothing: the question says that every listed file goes, the
// ticked ones too, and so it is once the user agrees.
TEST_F(SummaryTest, ClosingWithoutOkDeletesEveryFileOnlyOnceTheUserAgrees)
{
    const QString doc = Document();
    auto *f = PokazPodsumowanieGeneracji(doc, nullptr, false);
    // The first file comes ticked; the user ticks the third.
    ASSERT_EQ(StateOf(f, 0), 3);
    ClickState(f, 2, 18 + 18 + 5);
    ASSERT_EQ(StateOf(f, 2), 3);
    int asked = 0;
    bool agree = false;
    QString question;
    km::test::ModalResponder answer(QStringLiteral("MessageBox"), [&](vcl::modal::Window &w) {
        ++asked;
        question = w.Text;
        w.Close(agree ? IDYES : IDNO);
    });
    QPointer<Tpodsumowanie_gen_raport_form> alive(f);
    f->Close();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(question,
        QStringLiteral("Wszystkie pliki z listy zostaną usunięte, także zaznaczone. "
                       "Zamknąć bez zatwierdzenia?"));
    ASSERT_TRUE(alive);
    EXPECT_EQ(Rows().size(), 6u);
    agree = true;
    f->Close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Rows().empty());
    for (const QString &file : files)
        EXPECT_FALSE(QFileInfo::exists(file));

    // Shown again, read-only: only files still on disk, nothing deleted on closing.
    QFile kept(files[0]);
    kept.open(QIODevice::WriteOnly);
    kept.close();
    auto *again = PokazPodsumowanieGeneracji(doc, nullptr, true);
    EXPECT_EQ(again->Wiersze.size(), 3u); // two templates, one file
    again->Close();
    EXPECT_EQ(asked, 2); // no question for a read-only summary
    EXPECT_TRUE(QFileInfo::exists(files[0]));
}

// Ok is no default button: a stray Enter, meant for another window, deletes nothing and keeps
// the summary open. Esc asks, as the close box does.
TEST_F(SummaryTest, EnterDeletesNothingAndEscClosesAsTheCloseBoxDoes)
{
    const QString doc = Document();
    const auto press = [](Tpodsumowanie_gen_raport_form *f, Qt::Key key) {
        f->Tree->SetFocus();
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(f->Tree->Widget(), &down);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    int asked = 0;
    km::test::ModalResponder answer(QStringLiteral("MessageBox"), [&](vcl::modal::Window &w) {
        ++asked;
        w.Close(IDNO);
    });

    // Esc asks, as closing does, and No keeps the window and the files.
    QPointer<Tpodsumowanie_gen_raport_form> f = PokazPodsumowanieGeneracji(doc, nullptr, false);
    press(f, Qt::Key_Escape);
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(f);
    EXPECT_EQ(Rows().size(), 6u);

    for (const Qt::Key key : { Qt::Key_Return, Qt::Key_Enter }) {
        press(f, key);
        ASSERT_TRUE(f);
        EXPECT_TRUE(f->Visible());
        EXPECT_EQ(Rows().size(), 6u);
        for (const QString &file : files)
            EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    }
    EXPECT_EQ(asked, 1);
    f->Button1Click(f->Button1);
}

// The close question's default is No: Esc then Enter, or Esc twice, keeps the summary and every
// file, whatever was ticked.
TEST_F(SummaryTest, TheCloseQuestionKeepsTheFilesWhenEnterOrEscAnswersIt)
{
    const QString doc = Document();
    QPointer<Tpodsumowanie_gen_raport_form> f = PokazPodsumowanieGeneracji(doc, nullptr, false);
    for (const Qt::Key key : { Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape }) {
        SCOPED_TRACE(key);
        QString byDefault;
        km::test::ModalResponder answer(QStringLiteral("MessageBox"), [&](vcl::modal::Window &w) {
            if (w.Step > 0) {
                w.Close(IDYES); // the key answered nothing: as the user who goes on to Yes
                return;
            }
            for (int i = 0; i < w.Form->ComponentCount(); ++i)
                if (auto *b = qobject_cast<TButton *>(w.Form->Components(i)); b && b->Default())
                    byDefault = b->Name();
            // The key goes where the keyboard is when the question shows.
            QWidget *focus = w.Widget->focusWidget();
            ASSERT_NE(focus, nullptr);
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QCoreApplication::sendEvent(focus, &press);
        });
        f->Tree->SetFocus();
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(f->Tree->Widget(), &esc);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(byDefault.toStdString(), "No");
        ASSERT_TRUE(f) << "the summary closed";
        EXPECT_EQ(Rows().size(), 6u);
        for (const QString &file : files)
            EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    }
    f->Button1Click(f->Button1);
}

// A double-clicked file opens with the desktop's program for it; one gone since, or one no
// program opens, is said so (a PDF in words of its own), in front of the summary that stays on
// top.
TEST_F(SummaryTest, AFileGoneOrThatNothingOpensIsSaidSo)
{
    auto *f = PokazPodsumowanieGeneracji(Document(), nullptr, false);
    const QString text = host.FilePath(QStringLiteral("gen/lista.csv"));
    QFile made(text);
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    made.close();
    const struct
    {
        const char *route;
        int file; // the third file is a CSV file here
        bool gone;
        bool taken;
        QString told; // %1 is the path
    } cases[] = {
        { "a PDF", 0, false, true, {} },
        { "a CSV", 2, false, true, {} },
        { "a PDF nothing opens", 0, false, false,
            QStringLiteral("Brak programu do otwierania plików PDF.") },
        { "a CSV nothing opens", 2, false, false,
            QStringLiteral("Nie można otworzyć pliku %1:\nbrak programu, który go otwiera.") },
        { "a PDF gone", 0, true, true, QStringLiteral("Nie znaleziono pliku %1.") },
    };
    f->Wiersze[size_t(RowOf(f, 2))].dane->sciezka = text;
    QStringList opened;
    bool taken = true;
    rtl::hooks::setOpenDocument([&](const QString &target) {
        opened << target;
        return taken;
    });
    QStringList told;
    km::test::ModalResponder box(QStringLiteral("MessageBox"), [&](vcl::modal::Window &w) {
        told << w.Text;
        w.Close(IDOK);
    });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.route);
        const int row = RowOf(f, c.file);
        const QString path = f->Wiersze[size_t(row)].dane->sciezka;
        if (c.gone) {
            ASSERT_TRUE(QFile::remove(path));
        }
        opened.clear();
        told.clear();
        taken = c.taken;
        f->TreeMouseDown(
            mbLeft, TShiftState { ssDouble }, 60, row * f->Tree->DefaultNodeHeight() + 5);
        EXPECT_EQ(opened, c.gone ? QStringList {} : QStringList { path });
        EXPECT_EQ(told, c.told.isEmpty() ? QStringList {} : QStringList { c.told.arg(path) });
    }
    rtl::hooks::setOpenDocument({});
    vcl::Free(f);
}

// Ok and closing delete files by their paths: each file's row shows the path beside its report's
// name, the templates' rows their names alone.
TEST_F(SummaryTest, EachFileShowsThePathItWouldDelete)
{
    auto *f = PokazPodsumowanieGeneracji(Document(), nullptr, false);
    int file = 0;
    for (const WierszPodsumowania &w : f->Wiersze) {
        const QString shown = Tpodsumowanie_gen_raport_form::TekstWiersza(w);
        SCOPED_TRACE(shown.toStdString());
        EXPECT_TRUE(shown.startsWith(w.tekst));
        if (w.poziom == 0)
            EXPECT_EQ(shown, w.tekst);
        else
            EXPECT_TRUE(shown.endsWith(files[file++]));
    }
    EXPECT_EQ(file, files.size());
    vcl::Free(f);
}

// The English user reads the summary in English: its title, count line, warning and menu are
// translated as the system's windows are, the same window for a Polish user keeps its texts.
class EnglishSummaryTest : public SummaryTest
{
protected:
    QString Login() const override { return QStringLiteral("jkowalski"); }
};

TEST_F(EnglishSummaryTest, TheSummarySpeaksTheUsersLanguage)
{
    auto *f = PokazPodsumowanieGeneracji(Document(), nullptr, false);
    EXPECT_EQ(f->Caption(), QStringLiteral("Summary of the generated files"));
    EXPECT_EQ(f->Label1->Caption(), QStringLiteral("Generated 1 of 6 reports"));
    EXPECT_EQ(f->Label2->Caption(),
        QStringLiteral("Note: a report file that is not approved will be deleted"));
    EXPECT_EQ(f->Zaznaczwszystko1->Caption(), QStringLiteral("Select all"));
    EXPECT_EQ(f->Odznaczwszystko1->Caption(), QStringLiteral("Select none"));
    vcl::Free(f);
}

TEST_F(SummaryTest, ThePolishUserReadsTheDesignedTexts)
{
    auto *f = PokazPodsumowanieGeneracji(Document(), nullptr, false);
    EXPECT_EQ(f->Caption(), QStringLiteral("Podsumowanie wygenerowanych plików"));
    EXPECT_EQ(f->Label2->Caption(),
        QStringLiteral("Uwaga! Brak zatwierdzenia spowoduje usunięcie pliku raportu"));
    EXPECT_EQ(f->Zaznaczwszystko1->Caption(), QStringLiteral("Zaznacz wszystko"));
    vcl::Free(f);
}
