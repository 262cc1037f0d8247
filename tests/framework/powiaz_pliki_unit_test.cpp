/*
 * Opens the linked-files window over a database holding one file link and checks its layout, then
 * how the record's table and its editable flag decide what is listed and which buttons work. The
 * fixture supplies an edit form that owns every window made here. Each test frees its window
 * itself, before TearDown frees that form and then the host.
 */
#include "framework/powiaz_pliki_unit.h"

#include "framework/ramka_powiaz_pliki_frame_unit.h"
#include "framework/szablon_edycja_unit.h"
#include "funkcje/translation.h"
#include "platform/ado/adodb.h"
#include "platform/vcl/comctrls.h"
#include "platform/vdx/vdxlistbox.h"
#include "tests/support/host_fixture.h"
#include "tests/support/modal.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using km::test::ModalResponder;

namespace {

class LinkedFilesWindow : public km::test::HostFixture
{
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        edit = vcl::Create<Tszablon_edycja_form>(nullptr, u"test"_s, QString(), QString());
        Baza()->Execute(u"insert into dokument_plik (tabela, id_, sciezka, id_u) values "
                        "(1, 7, 'PTW\\umowa.pdf', 1)"_s);
    }
    void TearDown() override
    {
        vcl::Free(edit);
        HostFixture::TearDown();
    }

    Tszablon_edycja_form *edit = nullptr;
};

TEST_F(LinkedFilesWindow, OneFrameOverTheWholeWindowUnderItsCaption)
{
    auto *okno = new Tpowiaz_pliki_form(edit);
    EXPECT_EQ(okno->Owner(), edit);
    // Compared with the resource text rather than a literal, so the check doesn't depend on the
    // wording.
    EXPECT_EQ(okno->Caption(),
        PobierzTekstZasobu(u"Resstrings_IDS_dokument__ramka_dokumenty_frame_unit__tsPliki"_s));
    EXPECT_EQ(okno->ClientWidth(), 997);
    EXPECT_EQ(okno->ClientHeight(), 766);
    EXPECT_EQ(okno->BorderIcons(), TBorderIcons { biSystemMenu });
    EXPECT_EQ(okno->ramka_powiaz_pliki_frame1->Width(), 997);
    EXPECT_EQ(okno->ramka_powiaz_pliki_frame1->Height(), 766);
    vcl::Free(okno);
}

TEST_F(LinkedFilesWindow, ShowsTheRecordsFilesModallyWithTheButtonsOfItsAccess)
{
    // Between the two kierowca cases only editable changes: without it adding and removing go off,
    // while copying and mailing stay on. The add flag covers both bNowy and bSkanuj.
    const struct
    {
        const char16_t *table;
        int id;
        bool editable;
        int listed;
        bool add, remove, copy, mail;
    } cases[] = {
        { u"kierowca", 7, true, 1, true, true, true, true },
        { u"kierowca", 7, false, 1, false, false, true, true },
        // Unknown table: nothing listed, the buttons as designed.
        { u"nieznana", 7, false, 0, true, false, false, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.table).toStdString() + (c.editable ? " rw" : " ro"));
        auto *okno = new Tpowiaz_pliki_form(edit);
        // The checks on the frame run inside the responder, so without this flag a window that
        // never opened would pass unnoticed.
        bool shown = false;
        ModalResponder responder(u"powiaz_pliki_form"_s, [&](vcl::modal::Window &w) {
            shown = true;
            Tramka_powiaz_pliki_frame *f = okno->ramka_powiaz_pliki_frame1;
            EXPECT_EQ(f->lbListaPlikow->Count(), c.listed);
            EXPECT_EQ(f->bNowy->Enabled(), c.add);
            EXPECT_EQ(f->bSkanuj->Enabled(), c.add);
            EXPECT_EQ(f->bUsun->Enabled(), c.remove);
            EXPECT_EQ(f->bKopiujDo->Enabled(), c.copy);
            EXPECT_EQ(f->bWyslijPlikPrzezMail->Enabled(), c.mail);
            w.Close(mrCancel);
        });
        okno->Pokaz(QString::fromUtf16(c.table), c.id, c.editable);
        EXPECT_TRUE(shown);
        vcl::Free(okno);
    }
}

} // namespace
