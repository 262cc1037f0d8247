// A host main window that records the report window's messages, and report windows opened on
// small reports of the test's host folder.
#pragma once

#include "platform/crpe/crpe.h"
#include "platform/vcl/forms.h"
#include "report/repengine/preview_window.h"
#include "tests/report/repengine/report_fixture.h"
#include "tests/support/host_fixture.h"
#include "tests/support/host_messages.h"

#include <QPointer>

#include <vector>

namespace repengine::test {

// A report of `rows` detail rows of 250 twips ("Wiersz 1", ...): about 60 to an A4 page.
inline QByteArray rowsReport(int rows, const QByteArray &title = "Raport wierszy")
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<report title=")"
        + title + R"(" orientation="portrait" paper="A4">
  <parameters>
    <parameter name="@kto" type="string" default="x"/>
    <parameter name="@nazwa_programu" type="string" default=""/>
  </parameters>
  <formulas>
    <formula name="stopka" type="string">{?@nazwa_programu}</formula>
    <formula name="dopisek" type="string">"bez zmian"</formula>
  </formulas>
  <data table="x">
    <sql>with recursive n(i) as (select 1 union all select i + 1 from n where i &lt; )"
        + QByteArray::number(rows) + R"() select 'Wiersz ' || i as opis from n</sql>
  </data>
  <section name="PH" height="300">
    <formula name="dopisek" left="0" top="0" width="4000" height="240"/>
  </section>
  <section name="D" height="250">
    <field number="0" name="{x.opis}" type="string" left="0" top="0" width="4000" height="240"/>
  </section>
  <section name="PF" height="300">
    <formula name="stopka" left="0" top="0" width="7000" height="240"/>
  </section>
</report>
)";
}

using km::test::HostMessage;

class PreviewFixture : public km::test::HostFixture
{
protected:
    void SetUp() override
    {
        km::test::HostFixture::SetUp();
        hostWindow = vcl::Create<TForm>(nullptr);
        hostWindow->SetFormStyle(fsMDIForm);
        hostWindow->SetBounds(0, 0, 1000, 800);
        hostWindow->SetVisible(true);
        Application->SetMainForm(hostWindow);
        const TWndMethod previous = hostWindow->WindowProc;
        hostWindow->WindowProc = [this, previous](TMessage &m) {
            if ((m.Msg >= 0x48E && m.Msg <= 0x492) || m.Msg == 0x4D2)
                messages.push_back({ m.Msg, m.WParam });
            else
                previous(m);
        };
    }
    void TearDown() override
    {
        if (window)
            vcl::Free(window.data());
        TCrpe::ClearInjectedErrors();
        Application->SetMainForm(nullptr);
        vcl::Free(hostWindow);
        km::test::HostFixture::TearDown();
    }

    // A window on the report, as the report run leaves it before preparing: the job copied
    // in, the component on the report, shown as a host child window when `child`.
    Tcrystal_raport_form *open(
        const QString &path, bool child = true, const crystal_param &job = {})
    {
        window = vcl::Create<Tcrystal_raport_form>(Application);
        window->zadanie = job;
        window->zadanie.ReportName = path;
        if (child) {
            window->SetFormStyle(fsMDIChild);
            window->SetWindowState(wsMaximized);
            window->SetVisible(true);
        }
        window->CrystalRaport->SetWindowParent(window);
        window->CrystalRaport->SetReportName(path);
        return window;
    }

    std::vector<HostMessage> of(unsigned msg) const
    {
        std::vector<HostMessage> out;
        for (const HostMessage &m : messages)
            if (m.msg == msg)
                out.push_back(m);
        return out;
    }

    TForm *hostWindow = nullptr;
    QPointer<Tcrystal_raport_form> window;
    std::vector<HostMessage> messages;
};

} // namespace repengine::test
