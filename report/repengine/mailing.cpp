/*
 * Finds the address a report is mailed to and the files that go with it, and builds the mail menu
 * of the report window. The record's flags and the report name in `tekst2` choose the queries.
 * PobierzPowiazanePliki gathers stored paths from the record's own document, from the orders an
 * invoice pays and from the ids in `tekst1`, copies the files to the temporary folder and appends
 * the copies to the caller's list. The menu handlers hold no mailing logic: they pass a format
 * number and a dialog user on to repengine.
 */
#include "report/repengine/mailing.h"

#include "funkcje/database.h"
#include "funkcje/host_settings.h"
#include "funkcje/text_utils.h"
#include "funkcje/translation.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/hooks.h"
#include "platform/rtl/hostpath.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/menus.h"
#include "platform/win/messages.h"
#include "report/repengine/attachment_form.h"
#include "report/repengine/cmr_print.h"
#include "report/repengine/export_report.h"
#include "report/repengine/preview_window.h"
#include "report/repengine/report_texts.h"
#include "report/repengine/report_utils.h"

#include <QFile>

namespace {

bool Wlaczone(const char *nazwa, const char *modul)
{
    // A null value counts as switched off.
    const Variant v = PobierzZmienna(QString::fromLatin1(nazwa), QString::fromLatin1(modul));
    return !v.IsNull() && v.toBool();
}

// QFile::copy does not overwrite, so an older copy has to be removed first. The source is tested
// before that, so that a source that does not exist leaves the older copy in place. False means
// that no new copy was made.
bool KopiujNadpisujac(const QString &zrodlo, const QString &cel)
{
    const QString z = rtl::NativePath(zrodlo), c = rtl::NativePath(cel);
    if (!QFile::exists(z))
        return false;
    if (QFile::exists(c) && !QFile::remove(c))
        return false;
    return QFile::copy(z, c);
}

} // namespace

QString PobierzMailKlienta(const dsll &rekord)
{
    const QString domyslny = PobierzTekstZasobu(QStringLiteral("Resstrings_IDS_adres"));
    QString sql;
    // An invoice goes before an order when both flags are set. An id of 0 or less builds no query,
    // and the default text is returned without asking the database.
    if (rekord.czy_faktura && rekord.id_faktury > 0) {
        sql = QStringLiteral("select e_mail from faktura fv inner join firma f on "
                             "f.id_f=fv.id_platnik where id_fv=")
            + QString::number(rekord.id_faktury);
    } else if (rekord.czy_zlecenie && rekord.id_realizacji > 0) {
        // The principal is reached through the order, the carrier directly from the realisation.
        // Both texts end in "id_realiz=", so the id is appended once for the two of them.
        sql = rekord.czy_zleceniodawca
            ? QStringLiteral("select e_mail from sp_zlecenie z inner join sp_zlecenie_poz p on "
                             "p.id_zlec = z.id_zlec inner join firma f on f.id_f = "
                             "z.id_zlecdawca where id_realiz=")
            : QStringLiteral("select e_mail from sp_realizacja r inner join firma f on "
                             "f.id_f=r.id_zlecbiorca where id_realiz=");
        sql += QString::number(rekord.id_realizacji);
    }
    if (sql.isEmpty())
        return domyslny;
    const QString adres = PobierzTekstSQL(sql, QStringLiteral("e_mail"), PobierzBaze());
    // "0" is what the look-up answers when it failed: no address of anybody's.
    if (adres.isEmpty() || adres == QLatin1String("0"))
        return domyslny;
    return adres;
}

void PobierzPlikiDokumentu(QStringList &pliki, const QString &tabelaSlownie, int id)
{
    if (tabelaSlownie.isEmpty() || id <= 0)
        return;
    // The links are stored under the table's number, not its name, so the name is translated first
    // and the paths are then read by the pair of table number and id.
    const int tabela = PobierzLiczbeSQL(
        QStringLiteral("select tabela from definicja_tabela where tabela_slownie = '")
            + tabelaSlownie + QStringLiteral("'"),
        QStringLiteral("tabela"));
    PobierzListeTekstowSQL(QStringLiteral("SELECT sciezka FROM dokument_plik WHERE tabela=")
            + QString::number(tabela) + QStringLiteral(" and id_=") + QString::number(id),
        QStringLiteral("sciezka"), &pliki, PobierzBaze());
}

void PobierzPlikiDokumentuRaportu(dsll rekord, QStringList &pliki)
{
    QString tabela;
    int id = 0;
    // The report's file name decides which table the documents hang on; `contains` lets a folder
    // stand before the name. The correction report needs its own test, since "FK_RFVS_KORYG.rpt"
    // does not contain "FK_RFVS.rpt". For other reports `tabela` stays empty and nothing is looked
    // up.
    if (rekord.tekst2.contains(QLatin1String("FK_RFVS.rpt"))
        || rekord.tekst2.contains(QLatin1String("FK_RFVS_KORYG.rpt"))) {
        tabela = QStringLiteral("faktura");
        id = rekord.id_faktury;
    } else if (rekord.tekst2.contains(QLatin1String("SP_RZLEC.rpt"))) {
        tabela = QStringLiteral("sp_zlecenie");
        id = rekord.id_realizacji;
    }
    if (!tabela.isEmpty() && id > 0)
        PobierzPlikiDokumentu(pliki, tabela, id);
}

void PobierzRealizacjeFaktury(dsll rekord, std::vector<int> &realizacje)
{
    // Goes from the payments that carry the invoice's id to their orders, from there to the
    // order's items, and from the items to the realisations, so an order with three items brings
    // three ids.
    PobierzListeLiczbSQL(
        QStringLiteral("select r.id_realiz as id_r from sp_platnosc p inner join sp_zlecenie z "
                       "on z.id_zlec = p.id_ inner join sp_zlecenie_poz zp on zp.id_zlec = "
                       "z.id_zlec inner join sp_realizacja r on r.id_realiz = zp.id_realiz "
                       "where id_fv is not null and tabela= 17 and id_fv=")
            + QString::number(rekord.id_faktury) + QStringLiteral(" order by p.id_fv,r.id_realiz"),
        QStringLiteral("id_r"), &realizacje, PobierzBaze());
}

void PobierzPowiazanePliki(dsll rekord, QStringList &pliki)
{
    // Orders and invoices have a switch each. When neither lets the record through, nothing is
    // added, not even the consignment note handled at the end.
    if (!(rekord.czy_zlecenie && Wlaczone("WysylajPowiazanePlikiSP", "SP"))
        && !(rekord.czy_faktura && Wlaczone("WysylajPowiazanePlikiFK", "FK")))
        return;

    QStringList powiazane, dokumenty;
    std::vector<int> realizacje;
    PobierzPlikiDokumentuRaportu(rekord, dokumenty);
    powiazane += dokumenty;

    // The ids found through the invoice and those listed in `tekst1` go into one list, so that a
    // single loop below fetches the documents of both.
    if (rekord.czy_faktura && Wlaczone("WysylajPowiazanePlikiSPPowZFK", "FK"))
        PobierzRealizacjeFaktury(rekord, realizacje);

    // Each id is followed by ","; text after the last "," is no id.
    QString reszta = rekord.tekst1;
    // "12,15," gives 12 and 15, while "12,15" gives only 12.
    while (!reszta.isEmpty() && reszta.contains(QLatin1Char(','))) {
        const int przecinek = reszta.indexOf(QLatin1Char(','));
        realizacje.push_back(StrToInt(reszta.left(przecinek)));
        reszta = reszta.mid(przecinek + 1);
    }

    for (int id : realizacje) {
        // `dokumenty` is reused for each id, so it is emptied first; otherwise paths already moved
        // to `powiazane` could be added to it again.
        dokumenty.clear();
        PobierzPlikiDokumentu(dokumenty, QStringLiteral("sp_zlecenie"), id);
        powiazane += dokumenty;
    }

    if (!powiazane.isEmpty()) {
        QString folder
            = VarToStr(PobierzZmienna(QStringLiteral("sciezka_dokumenty"), QStringLiteral("ALL")));
        // A separator is put before each stored path below, so the ones at the end of the setting
        // are cut off to avoid doubling them.
        while (folder.endsWith(QLatin1Char('\\')) || folder.endsWith(QLatin1Char('/')))
            folder.chop(1);
        const QString temp = repengine::productTempFolder();
        for (const QString &p : powiazane) {
            // The test sees the stored path before it is joined to the documents folder; a path it
            // turns down is skipped without a message.
            if (!SciezkaWDokumentach(p))
                continue;
            const QString kopia = temp + QLatin1Char('\\') + ExtractFileName(p);
            // Only a copy that was really made becomes an attachment. A document whose file is
            // gone is left out and the others still go.
            if (KopiujNadpisujac(folder + QLatin1Char('\\') + p, kopia))
                pliki << kopia;
        }
    }

    if (rekord.czy_zlecenie && rekord.tekst2.contains(QLatin1String("SP_RZLEC.rpt"))
        && Wlaczone("WysylajPowiazanePlikiSPiCMR", "SP")) {
        // The note takes the format of the first file in the list, by the numbers budujMenuPoczty
        // uses: a first file ending in "xls" gives 1, one ending in "rtf" gives 5. An empty list
        // or an extension not named here leaves 0, the number of PDF.
        const QString rozszerzenie = pliki.isEmpty() ? QString() : pliki.first().right(3).toLower();
        int format = 0;
        if (rozszerzenie == QLatin1String("csv"))
            format = 2;
        else if (rozszerzenie == QLatin1String("xls"))
            format = 1;
        else if (rozszerzenie == QLatin1String("xml"))
            format = 4;
        else if (rozszerzenie == QLatin1String("rtf"))
            format = 5;
        QString cmr;
        DrukujCMR(rekord.id_realizacji, cmr, format);
        // The path comes back through `cmr`; an empty one means there is no note to attach.
        if (!cmr.isEmpty())
            pliki << cmr;
    }
}

int LosowaLiczba(int n)
{
    // Zero and negative ranges are answered here and do not reach the random source.
    return n <= 0 ? 0 : rtl::hooks::random(n);
}

// ---------------------------------------------------------------------------------------------
// On the report window

void Tcrystal_raport_form::budujMenuPoczty()
{
    struct Pozycja
    {
        // Address of the window's own pointer to the item; the loop below fills it with the item
        // it creates.
        TMenuItem **pole;
        const char *nazwa, *tekst;
        unsigned format;
    };
    const Pozycja pozycje[] = {
        { &PDFMailPopUmMenu, "PDFMailPopUmMenu", "PDF", 0 },
        { &XLSMailPopUmMenu, "XLSMailPopUmMenu", "Excel (XLS)", 1 },
        { &CSVMailPopUmMenu, "CSVMailPopUmMenu", "Excel (CSV)", 2 },
        { &HTMLMailPopUmMenu, "HTMLMailPopUmMenu", "HTML", 3 },
        { &XMLMailPopUmMenu, "XMLMailPopUmMenu", "XML", 4 },
        { &RTFMailPopUmMenu, "RTFMailPopUmMenu", "RTF", 5 },
    };
    for (const Pozycja &p : pozycje) {
        auto *m = new TMenuItem(this);
        m->SetName(QString::fromLatin1(p.nazwa));
        m->SetCaption(QString::fromLatin1(p.tekst));
        MailPopupMenu->Items()->Add(m);
        *p.pole = m;
    }
    // The HTML item is created with the rest, so its field is set and its handler can be attached,
    // but the user does not see it.
    HTMLMailPopUmMenu->SetVisible(false);
    // The handlers are attached after the loop because they go through the fields that the loop
    // fills.
    PDFMailPopUmMenu->OnClick = [this](TObject *s) { PDFMailPopUmMenuClick(s); };
    XLSMailPopUmMenu->OnClick = [this](TObject *s) { XLSMailPopUmMenuClick(s); };
    CSVMailPopUmMenu->OnClick = [this](TObject *s) { CSVMailPopUmMenuClick(s); };
    HTMLMailPopUmMenu->OnClick = [this](TObject *s) { HTMLMailPopUmMenuClick(s); };
    XMLMailPopUmMenu->OnClick = [this](TObject *s) { XMLMailPopUmMenuClick(s); };
    RTFMailPopUmMenu->OnClick = [this](TObject *s) { RTFMailPopUmMenuClick(s); };
    ExportMailTB->OnClick = [this](TObject *s) { ExportMailTBClick(s); };
}

void Tcrystal_raport_form::ExportMailTBClick(TObject *)
{
    // The button's place is turned into screen coordinates through the panel, then moved by the
    // toolbar's own left edge and height, so that the menu drops open below the toolbar.
    const TPoint p = Panel2->ClientToScreen(TPoint(ExportMailTB->Left(), ExportMailTB->Top()));
    MailPopupMenu->Popup(p.X + ToolBar2->Left(), p.Y + ToolBar2->Height());
}

void Tcrystal_raport_form::PDFMailPopUmMenuClick(TObject *)
{
    // The six handlers differ only in the format number, which has to match the item's row in
    // budujMenuPoczty. The dialog user is made anew for each click.
    repengine::mailInFormat(*this, 0, *repengine::makeDialogUser(this));
}
void Tcrystal_raport_form::XLSMailPopUmMenuClick(TObject *)
{
    repengine::mailInFormat(*this, 1, *repengine::makeDialogUser(this));
}
void Tcrystal_raport_form::CSVMailPopUmMenuClick(TObject *)
{
    repengine::mailInFormat(*this, 2, *repengine::makeDialogUser(this));
}
void Tcrystal_raport_form::HTMLMailPopUmMenuClick(TObject *)
{
    repengine::mailInFormat(*this, 3, *repengine::makeDialogUser(this));
}
void Tcrystal_raport_form::XMLMailPopUmMenuClick(TObject *)
{
    repengine::mailInFormat(*this, 4, *repengine::makeDialogUser(this));
}
void Tcrystal_raport_form::RTFMailPopUmMenuClick(TObject *)
{
    repengine::mailInFormat(*this, 5, *repengine::makeDialogUser(this));
}

bool Tcrystal_raport_form::WyslijRaport(unsigned format)
{
    // Takes the same format numbers as the menu and returns mailReport's answer unchanged.
    return repengine::mailReport(*this, format, *repengine::makeDialogUser(this));
}

bool Tcrystal_raport_form::WyslijZPowiazanymiPlikami()
{
    return repengine::mailProducedFiles(*this, *repengine::makeDialogUser(this));
}
