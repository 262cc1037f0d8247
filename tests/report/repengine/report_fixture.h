// Report definitions for the engine's tests: small ones written into the test's host folder, and
// the component loaded on them.
#pragma once

#include "platform/crpe/crpe.h"
#include "contract/crystal_param.h"
#include "report/repengine/report_logon.h"
#include "tests/support/host_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>

namespace repengine::test {

// Writes the definition under dane/Raporty and gives its full path.
inline QString writeReport(const km::test::HostFolder &host, const QString &fileName,
                           const QByteArray &xml)
{
    const QString path = host.FilePath(QStringLiteral("dane/Raporty/") + fileName);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(xml);
    return path;
}

// Loaded, and logged on to the database when a connection is given.
inline std::unique_ptr<TCrpe> loadReport(const QString &path, TADOConnection *baza = nullptr)
{
    auto raport = std::make_unique<TCrpe>(nullptr);
    raport->SetReportName(path);
    if (baza)
        ZalogujRaport(raport.get(), baza);
    return raport;
}

inline void addParam(crystal_param &job, const QString &name, const QString &value)
{
    job.ParamsByName.push_back({});
    job.ParamsByName.back().name = name;
    job.ParamsByName.back().value = value;
}

// A report of one detail row with the company's logo in its page header and footer picture.
inline QByteArray plainReport(int marginLeft = 567, const QByteArray &extraSections = {})
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<report title="Raport próbny" orientation="portrait" paper="A4">
  <margins left=")" + QByteArray::number(marginLeft) + R"(" right=")" + QByteArray::number(marginLeft)
        + R"(" top="567" bottom="567"/>
  <parameters>
    <parameter name="@nazwa_programu" type="string" default=""/>
  </parameters>
  <formulas>
    <formula name="stopka" type="string">{?@nazwa_programu}</formula>
    <formula name="opis" type="string">"próba"</formula>
  </formulas>
  <data table="x">
    <sql>select 1 as n</sql>
  </data>
  <section name="PH" height="600">
    <picture number="0" file="logo.png" left="0" top="0" width="2000" height="500"/>
  </section>
  <section name="D" height="250">
    <field number="0" name="{x.n}" type="number" left="0" top="0" width="2000" height="240"/>
  </section>
)" + extraSections + R"(  <section name="PF" height="800">
    <picture number="1" file="stopka.png" left="0" top="0" width="10000" height="400"/>
    <formula name="stopka" left="0" top="450" width="7000" height="240"/>
  </section>
</report>
)";
}

// Description texts in every place a report can keep them: the SQL text of the main report, the
// formula "!drukujka" of a sub-report, and a side file beside the definition.
inline QByteArray describedReport()
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<report title="Opisany" orientation="portrait" paper="A4">
  <parameters>
    <parameter name="@kto" type="string" default="x"/>
    <parameter name="@nazwa_programu" type="string" default=""/>
  </parameters>
  <formulas>
    <formula name="!tlumaczenie" type="string">// wypełnia program</formula>
    <formula name="stopka" type="string">{?@nazwa_programu}</formula>
    <formula name="tytul" type="string">Shared StringVar Resstrings_IDS_raport_tytul; Resstrings_IDS_raport_tytul</formula>
  </formulas>
  <data table="x">
    <sql>select 1 as n
/*FORMAT="Opis_[nazwa:]"*/
/*TLUMACZENIE
Resstrings_IDS_raport_tytul
Resstrings_IDS_bez_tlumaczenia
*/</sql>
  </data>
  <section name="D" height="600">
    <formula name="tytul" left="0" top="0" width="8000" height="500"/>
    <subreport name="Pod" left="0" top="500" width="8000" height="0"/>
  </section>
  <subreport name="Pod">
    <formulas>
      <formula name="!drukujka" type="string">
        <line>///*FORMAT="nie z podraportu"*/</line>
        <line>///*TLUMACZENIE</line>
        <line>//RESSTRINGS_IDS_RAPORT_TYTUL</line>
        <line>//Resstrings_IDS_z_podraportu</line>
        <line>//*/</line>
      </formula>
    </formulas>
    <data table="y">
      <sql>select 2 as m, 45300.0 as d</sql>
    </data>
    <section name="D" height="250">
      <field number="0" name="{y.d}" type="date" left="0" top="0" width="1000" height="240"/>
      <field number="1" name="{y.m}" type="number" left="1000" top="0" width="1000" height="240"/>
    </section>
  </subreport>
</report>
)";
}

} // namespace repengine::test
