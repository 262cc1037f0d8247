/*
 * Checks how the answer of the deletion check procedure is split into blocking and warning parts,
 * and how SprawdzUsuwanieRekordu turns them into questions, refusals or a second, forced run. The
 * tests run the procedure against the fixture's database, or pass a handwritten answer, and
 * compare the boxes collected in asked. The value in answer decides which button the responder
 * presses, so it must be set before the call. The outcome depends on the login: WithoutTheRight
 * gets a plain refusal where RecordDeletion can force the deletion.
 */
#include "funkcje/record_deletion.h"

#include "funkcje/database.h"
#include "funkcje/translation.h"
#include "platform/ado/adodb.h"
#include "platform/vcl/modal.h"
#include "tests/support/host_fixture.h"
#include "tests/support/modal.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using km::test::ModalResponder;

namespace {

// Expected texts go through the same lookup as the shown ones, so the comparisons do not depend on
// the wording.
QString t(const char *key)
{
    return PobierzTekstZasobu(QLatin1String(key));
}

TEST(DeletionAnswer, LinesSubItemsAndRepeats)
{
    // Text before the first ^ blocks and text after it warns, further ^ signs included; without
    // any ^ the whole text is a warning. In the blocking part ; starts a new line, and in the
    // warning - becomes three spaces and a dash. Repeated names are merged, and then every line
    // ends in \r\n: a;a;b gives a\r\nb\r\n, while a;b gives a\nb with no line end after it.
    const struct
    {
        const char16_t *odp, *blocking, *warning;
    } cases[] = {
        { u"", u"", u"" },
        { u"^", u"", u"" },
        { u"a;b^", u"a\nb", u"" },
        { u"^a-b", u"", u"a   -b" },
        { u"a;a;b^c", u"a\r\nb\r\n", u"c" },
        { u"tylko ostrzezenie", u"", u"tylko ostrzezenie" },
        { u"x^y^z", u"x", u"y^z" },
    };
    for (const auto &c : cases) {
        const funkcje::DeletionAnswer a = funkcje::prepareDeletionAnswer(QString::fromUtf16(c.odp));
        EXPECT_EQ(a.blocking, QString::fromUtf16(c.blocking))
            << QString::fromUtf16(c.odp).toStdString();
        EXPECT_EQ(a.warning, QString::fromUtf16(c.warning))
            << QString::fromUtf16(c.odp).toStdString();
    }
}

// Boxes asked, in order; the responder answers questions with `answer`.
class RecordDeletion : public km::test::HostFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, and the history is cleared after it so that nothing from
        // its set-up remains.
        km::test::HostFixture::SetUp();
        vcl::modal::ClearHistory();
        m_responder
            = std::make_unique<ModalResponder>(u"MessageBox"_s, [this](vcl::modal::Window &w) {
                  asked << w.Text;
                  w.Close(answer);
              });
    }
    void TearDown() override
    {
        // The responder captures this fixture, so it is removed before the base part is taken
        // down.
        m_responder.reset();
        km::test::HostFixture::TearDown();
    }

    // The list's check procedure after its first run for company `id`.
    std::unique_ptr<TADOStoredProc> checked(int id, const QString &name = u"PCanDel;1"_s)
    {
        auto p = std::make_unique<TADOStoredProc>(nullptr);
        p->SetConnection(Baza());
        p->SetProcedureName(u"PCanDel;1"_s);
        p->Parameters()->Refresh();
        p->Parameters()->ParamByName(u"@id"_s)->SetValue(id);
        p->Parameters()->ParamByName(u"@tabela"_s)->SetValue(u"firma"_s);
        p->Parameters()->ParamByName(u"@id_jezyka"_s)->SetValue(1);
        p->Parameters()->ParamByName(u"@czy_wymuszenie"_s)->SetValue(0);
        p->ExecProc();
        // The name is changed only after the run: the parameters and @odp stay those of PCanDel,
        // while the tested function sees the other name.
        p->SetProcedureName(name);
        return p;
    }
    QString odp(TADOStoredProc *p)
    {
        return VarToStr(p->Parameters()->ParamByName(u"@odp"_s)->Value());
    }

    QStringList asked;
    // 6 is IDYES and 7 is IDNO.
    int answer = 6;

private:
    std::unique_ptr<ModalResponder> m_responder;
};

TEST_F(RecordDeletion, AnEmptyAnswerLetsTheDeletionGoOnSilently)
{
    auto p = checked(1);
    EXPECT_TRUE(SprawdzUsuwanieRekordu(QString(), p.get(), nullptr, QString()));
    // A lone ^ splits into two empty parts, so it counts as no relations at all.
    EXPECT_TRUE(SprawdzUsuwanieRekordu(u"^"_s, p.get(), nullptr, QString()));
    EXPECT_TRUE(asked.isEmpty());
}

// The same fixture under another login, for which blocking relations are final and no forced run
// is offered.
class WithoutTheRight : public RecordDeletion
{
protected:
    QString Login() const override { return u"jkowalski"_s; }
};

TEST_F(WithoutTheRight, BlockingRelationsRefuseWithEachNameOnALine)
{
    auto p = checked(1);
    EXPECT_FALSE(SprawdzUsuwanieRekordu(u"kontrole;leasing^"_s, p.get(), nullptr, QString()));
    EXPECT_FALSE(SprawdzUsuwanieRekordu(u"a;a;b^"_s, p.get(), nullptr, QString()));
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0],
        t("Resstrings_IDS_nie_mozna_us_rek") + u"\nkontrole\nleasing\n"_s
            + t("Resstrings_IDS_Nie_mozna_us_del_cd"));
    // The merged list already ends in \r\n and the message adds its own \n, hence the empty line
    // before the closing text.
    EXPECT_EQ(asked[1],
        t("Resstrings_IDS_nie_mozna_us_rek") + u"\na\r\nb\r\n\n"_s
            + t("Resstrings_IDS_Nie_mozna_us_del_cd"));
}

TEST_F(WithoutTheRight, WarningsAreAskedAbout)
{
    auto p = checked(1);
    // The same warning is asked about twice; only the button pressed changes the result.
    answer = 7;
    EXPECT_FALSE(SprawdzUsuwanieRekordu(u"^a-b"_s, p.get(), nullptr, QString()));
    answer = 6;
    EXPECT_TRUE(SprawdzUsuwanieRekordu(u"^a-b"_s, p.get(), nullptr, QString()));
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0],
        t("Resstrings_IDS_Rek_pos_pow") + u"\na   -b\n"_s + t("Resstrings_IDS_Czy_us_pow"));
}

TEST_F(RecordDeletion, WithTheRightAForcedRunDecides)
{
    auto p = checked(1);
    const QString first = odp(p.get());
    // The rest of the test needs an answer with a blocking part and no warning, that is, one
    // ending in ^.
    ASSERT_TRUE(first.endsWith(u"^"_s))
        << first.toStdString() << ": the company's inspection blocks";
    const QString name = first.chopped(1);
    answer = 6;
    EXPECT_TRUE(SprawdzUsuwanieRekordu(first, p.get(), nullptr, QString()));
    // The parameter was 0 after checked, so 1 shows that the procedure was run again with forcing.
    EXPECT_EQ(p->Parameters()->ParamByName(u"@czy_wymuszenie"_s)->Value().toInt(), 1);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0],
        t("Resstrings_IDS_uwaga_powiazania_del") + u"\n"_s + name + u"\n"_s
            + t("Resstrings_IDS_uwaga_powiazania_del_cd"));
    // The forced run alone does not permit the deletion: the user's No still refuses it.
    answer = 7;
    EXPECT_FALSE(SprawdzUsuwanieRekordu(first, p.get(), nullptr, QString()));
}

TEST_F(RecordDeletion, WithTheRightAWarningAloneAsksTheClosingQuestion)
{
    auto p = checked(-1);
    EXPECT_TRUE(SprawdzUsuwanieRekordu(u"^coś"_s, p.get(), nullptr, QString()));
    // The warning's own text does not appear; the closing question is the whole box.
    EXPECT_EQ(asked, QStringList { t("Resstrings_IDS_uwaga_powiazania_del_cd") });
}

TEST_F(RecordDeletion, WithTheRightWhatBlocksEvenWhenForcedRefuses)
{
    // This row gives the procedure a relation that blocks even in the forced run, so the right
    // does not help.
    Baza()->Execute(
        u"insert into flota_leasing (id_koszt, id_f, numer_umowy, data_od, data_do, kwota)"
        " values (1, 1, 'L/1', 45000, 45300, 100)"_s);
    auto p = checked(1);
    EXPECT_FALSE(
        SprawdzUsuwanieRekordu(odp(p.get()), p.get(), nullptr, u"Resstrings_IDS_Brak_Upr"_s));
    ASSERT_EQ(asked.size(), 1);
    // The key passed as the last argument is translated and becomes the first line of the refusal.
    EXPECT_TRUE(asked[0].startsWith(t("Resstrings_IDS_Brak_Upr") + u"\n"_s));
}

TEST_F(RecordDeletion, AProcedureThatMustNotRunTwiceJudgesItsFirstAnswer)
{
    auto p = checked(1, u"x_PuSuNu;1"_s);
    const QString first = odp(p.get());
    // Logging starts after the first run, so any statement in the log would come from the tested
    // call. An empty log and @czy_wymuszenie still at 0 show that nothing ran again.
    Baza()->SetStatementLogging(true);
    EXPECT_FALSE(SprawdzUsuwanieRekordu(first, p.get(), nullptr, QString()));
    EXPECT_TRUE(Baza()->StatementLog().isEmpty());
    EXPECT_EQ(p->Parameters()->ParamByName(u"@czy_wymuszenie"_s)->Value().toInt(), 0);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains(u"\n"_s + first.chopped(1) + u"\n"_s));
}

} // namespace
