/*
 * Decides whether a record may be deleted, from the text a stored procedure returned about its
 * links. That text splits into a blocking and a warning part. A user without the right to delete
 * linked records is refused by a blocking part and merely asked about a warning. With the right,
 * the procedure is normally run again in forced mode, and its second answer decides between
 * refusal and a last question. The result is true when the deletion may go on.
 */
#include "funkcje/record_deletion.h"

#include "funkcje/database.h"
#include "funkcje/host_settings.h"
#include "funkcje/messages.h"
#include "funkcje/text_utils.h"
#include "funkcje/translation.h"
#include "platform/ado/adodb.h"

namespace {

constexpr UINT kExclamation = 0x30;
// The yes/no buttons (0x04) joined with the question icon (0x20).
constexpr UINT kYesNoQuestion = 0x24;
constexpr int kYes = 6;
constexpr int kNo = 7;

QString t(const char *key)
{
    return PobierzTekstZasobu(QLatin1String(key));
}

// Takes the header as a resource key, not as finished text; an empty key selects the general
// header. The result is false in every case, so callers can show the refusal and return in one
// statement.
bool refuse(const QString &naglowek, const QString &blocking)
{
    const QString header = PobierzTekstZasobu(
        naglowek.isEmpty() ? QStringLiteral("Resstrings_IDS_nie_mozna_us_rek") : naglowek);
    KomunikatNaWierzchu(header + QLatin1Char('\n') + blocking + QLatin1Char('\n')
            + t("Resstrings_IDS_Nie_mozna_us_del_cd"),
        kExclamation);
    return false;
}

} // namespace

namespace funkcje {

DeletionAnswer prepareDeletionAnswer(const QString &odp)
{
    QString text = odp;
    text.replace(QLatin1Char(';'), QLatin1Char('\n'));
    text.replace(QLatin1Char('-'), QLatin1String("   -"));
    DeletionAnswer answer;
    // The first caret parts blocking from warning text. "A-5;B^C" gives the blocking lines "A
    // -5" and "B" and the warning "C". Without a caret the whole text is a warning, so it alone
    // never blocks.
    const int caret = text.indexOf(QLatin1Char('^'));
    answer.blocking = caret < 0 ? QString() : text.left(caret);
    answer.warning = caret < 0 ? text : text.mid(caret + 1);
    UsunPowtorzoneLinie(answer.blocking);
    UsunPowtorzoneLinie(answer.warning);
    return answer;
}

} // namespace funkcje

bool SprawdzUsuwanieRekordu(
    const QString &odp, TADOStoredProc *procedura, HWND, const QString &naglowek)
{
    const bool right = CzytajUstawienie(QStringLiteral("upr_usun_rekord_powiaz"),
                           QStringLiteral("ALL"), PobierzIdu(), Variant(1))
                           .toInt()
        != 0;
    if (odp.isEmpty())
        return true;
    const funkcje::DeletionAnswer first = funkcje::prepareDeletionAnswer(odp);
    // An answer of just "^" has two empty parts and counts as no links.
    if (first.blocking.isEmpty() && first.warning.isEmpty())
        return true;

    if (!right) {
        if (!first.blocking.isEmpty())
            return refuse(naglowek, first.blocking);
        const int answer = KomunikatNaWierzchu(t("Resstrings_IDS_Rek_pos_pow") + QLatin1Char('\n')
                + first.warning + QLatin1Char('\n') + t("Resstrings_IDS_Czy_us_pow"),
            kYesNoQuestion);
        // Here any answer but No lets the deletion go on, while the forced path below needs a Yes.
        return answer != kNo;
    }

    // Procedures whose name contains "pusunu;", in any letter case, are not run a second time; the
    // @odp they already hold is read below. For the others the forced run replaces it. This is the
    // first use of procedura, so the earlier returns never touch it.
    if (!procedura->ProcedureName().toLower().contains(QLatin1String("pusunu;"))) {
        procedura->Parameters()->ParamByName(QStringLiteral("@czy_wymuszenie"))->SetValue(1);
        WykonajProcedure(procedura, false);
    }
    const QString forced
        = VarToStr(procedura->Parameters()->ParamByName(QStringLiteral("@odp"))->Value());
    const funkcje::DeletionAnswer second = funkcje::prepareDeletionAnswer(forced);
    // What still blocks in forced mode stops even a user with the right.
    if (!second.blocking.isEmpty())
        return refuse(naglowek, second.blocking);
    // The items listed come from the first answer: they blocked before forcing and no longer do,
    // so the user sees what the forced deletion overrides.
    const QString question = first.blocking.isEmpty()
        ? t("Resstrings_IDS_uwaga_powiazania_del_cd")
        : t("Resstrings_IDS_uwaga_powiazania_del") + QLatin1Char('\n') + first.blocking
            + QLatin1Char('\n') + t("Resstrings_IDS_uwaga_powiazania_del_cd");
    return KomunikatNaWierzchu(question, kYesNoQuestion) == kYes;
}
