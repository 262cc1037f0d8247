#include "report/repengine/question_dialog.h"

#include "funkcje/translation.h"
#include "platform/vcl/stdctrls.h"
#include "tests/support/host_fixture.h"
#include "tests/support/modal.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

class QuestionDialog : public km::test::HostFixture
{
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        km::test::reportModalFailuresToGTest();
        okno.reset(vcl::Create<Tpytaj_form>(Application));
    }
    void TearDown() override
    {
        okno.reset();
        HostFixture::TearDown();
    }

    // Shows the window and presses the button, as the user would.
    int Odpowiedz(TButton *przycisk)
    {
        km::test::ModalResponder r(u"Tpytaj_form"_s, [&](vcl::modal::Window &) {
            EXPECT_TRUE(przycisk->Visible());
            przycisk->Click();
        });
        return okno->ShowModal();
    }

    struct Free
    {
        void operator()(Tpytaj_form *f) const { vcl::Free(f); }
    };
    std::unique_ptr<Tpytaj_form, Free> okno;
};

TEST_F(QuestionDialog, FourButtonsAnswerTheirCodes)
{
    EXPECT_EQ(okno->Caption(), u"Kolmar"_s);
    EXPECT_EQ(okno->anuluj->Caption(), PobierzTekstZasobu(u"Resstrings_IDS_anuluj"_s));
    EXPECT_NE(okno->anuluj->Caption(), u"Resstrings_IDS_anuluj"_s);

    const struct
    {
        TButton *Tpytaj_form::*przycisk;
        int lewa;
        int odpowiedz;
    } przypadki[] = {
        { &Tpytaj_form::tak, 8, 6 },
        { &Tpytaj_form::FlatButton1, 96, 14 },
        { &Tpytaj_form::nie, 208, 7 },
        { &Tpytaj_form::anuluj, 296, 2 },
    };
    for (const auto &p : przypadki) {
        TButton *b = okno.get()->*p.przycisk;
        SCOPED_TRACE(b->Name().toStdString());
        EXPECT_EQ(b->Left(), p.lewa);
        EXPECT_EQ(Odpowiedz(b), p.odpowiedz);
    }
}

TEST_F(QuestionDialog, ThreeButtonLayoutNeverAnswersYesToAll)
{
    okno->UkryjTakNaWszystkie();
    EXPECT_FALSE(okno->FlatButton1->Visible());
    EXPECT_EQ(okno->tak->Left(), 23);
    EXPECT_EQ(okno->nie->Left(), 159);
    EXPECT_EQ(okno->anuluj->Left(), 281);
    // Not overlapping: each button starts after the previous one ends.
    EXPECT_LT(okno->tak->Left() + okno->tak->Width(), okno->nie->Left());
    EXPECT_LT(okno->nie->Left() + okno->nie->Width(), okno->anuluj->Left());
}

TEST_F(QuestionDialog, AbortReplacesCancel)
{
    okno->UstawPrzerwij();
    EXPECT_EQ(okno->anuluj->Caption(), PobierzTekstZasobu(u"Resstrings_IDS_Przerwij"_s));
    EXPECT_NE(okno->anuluj->Caption(), u"Resstrings_IDS_Przerwij"_s);
    EXPECT_EQ(Odpowiedz(okno->anuluj), 3);
}

TEST_F(QuestionDialog, TickingDontAskAgainDisablesNo)
{
    okno->cbNiePokazujPonownie->SetChecked(true);
    EXPECT_FALSE(okno->nie->Enabled());
    okno->cbNiePokazujPonownie->SetChecked(false);
    EXPECT_TRUE(okno->nie->Enabled());
}

// The answers speak the language of the user asked, the Polish one's as designed.
class QuestionDialogInEnglish : public QuestionDialog
{
protected:
    QString Login() const override { return u"jkowalski"_s; }
};

TEST_F(QuestionDialog, ThePolishUsersAnswersAreTheDesignedOnes)
{
    okno->UstawPrzerwij();
    const QStringList captions { okno->tak->Caption(), okno->FlatButton1->Caption(),
        okno->nie->Caption(), okno->anuluj->Caption() };
    EXPECT_EQ(captions, (QStringList { u"Tak"_s, u"Tak na wszystkie"_s, u"Nie"_s, u"Przerwij"_s }));
}

TEST_F(QuestionDialogInEnglish, TheEnglishUsersAnswersAreEnglish)
{
    okno->UstawPrzerwij();
    const QStringList captions { okno->tak->Caption(), okno->FlatButton1->Caption(),
        okno->nie->Caption(), okno->anuluj->Caption() };
    EXPECT_EQ(captions, (QStringList { u"Yes"_s, u"Yes to all"_s, u"No"_s, u"Abort"_s }));
}

} // namespace
