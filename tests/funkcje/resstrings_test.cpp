/*
 * Checks the built-in default texts: lookup by full key or by record name, the empty result for an
 * unknown key, and the absence of repeated names.
 */
#include "funkcje/resstrings.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(Resstrings, RecordsAnswerByKeyOrRecordName)
{
    EXPECT_EQ(Resstrings::TekstDomyslny(u"Resstrings_IDS_DrTygKBisTak"_s), u"Tak"_s);
    EXPECT_EQ(Resstrings::TekstDomyslny(u"_IDS_DrTygKBisNie"_s), u"Nie"_s);
    EXPECT_EQ(Resstrings::TekstDomyslny(u"Resstrings_IDS_Nie_mozna_us_rek"_s),
        u"Nie można usunąć rekordu, ponieważ w bazie istnieją powiązane z nim:"_s);
    EXPECT_TRUE(Resstrings::CzyJest(u"Resstrings_IDS_PodgladZ"_s));
    EXPECT_FALSE(Resstrings::CzyJest(u"Resstrings_IDS_nieznany"_s));
    EXPECT_EQ(Resstrings::TekstDomyslny(u"Resstrings_IDS_nieznany"_s), QString());
    // removeDuplicates returns how many entries it removed, so 0 means that each name is unique.
    QStringList names = Resstrings::Nazwy();
    EXPECT_EQ(names.removeDuplicates(), 0);
}

} // namespace
