#pragma once

#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QDateEdit>
#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <QFont>
#include <QPrinter>
#include <QPushButton>
#include <QStringList>
#include <QTimeEdit>
#include <memory>

#include "../platform/report/ReportFixture.h"
#include "data/module/DmFixture.h"
#include "platform/report/Output.h"
#include "platform/system/Clock.h"
#include "platform/system/Launcher.h"
#include "reports/CompReports.h"
#include "reports/DMReports.h"
#include "reports/Reports.h"

namespace reptest {

inline QString u8(const char* s) {
    return QString::fromUtf8(s);
}

// Records the files handed to the desktop instead of opening them.
struct RecordingOpener : qv::sys::ScopedRecordingLauncher {
    QStringList opened;
    bool openFile(const QString& path) override {
        opened << path;
        return ScopedRecordingLauncher::openFile(path);
    }
};

// A stay's stored totals (the stays' own rules write them; here they are given).
struct Totais {
    int tipo = 0;  // ENT_TIPOCALCULO
    int qtdDiaria = 1, qtdHoras = 0, qtdMinutos = 0;
    double valorDiaria = 100, porHora = 0, porMinuto = 0;
    double totalDiaria = 100, totalHoras = 0, totalMinutos = 0;
    double totalBar = 0, totalLigacao = 0, extras = 0, descAcresc = 0, pagPend = 0, pagAdiant = 0;
    double subTotal = 100, totalGeral = 100, totalPago = 0, pendencias = 100;
};

// The two hubs and the report form on a fresh database, a fixed clock, an opener that records.
class ReportsTest : public dmtest::DmTest {
protected:
    // The next interval asked (start, then end).
    void periodo(QDate a, QDate b) {
        auto n = std::make_shared<int>(0);
        dialogs().onExec(QStringLiteral("TDateTimeDialog"), [=](QDialog& d) {
            d.findChild<QCalendarWidget*>(QStringLiteral("MonthCalendar"))
                ->setSelectedDate((*n)++ ? b : a);
            d.findChild<QPushButton*>(QStringLiteral("BtnOK"))->click();
            return d.result();
        });
    }
    // The period record's dialog answered with this period.
    void periodoMinuto(QDateTime a, QDateTime b) {
        dialogs().onExec(QStringLiteral("DateTimeDialog"), [=](QDialog& d) {
            d.findChild<QDateEdit*>(QStringLiteral("DataInicial"))->setDate(a.date());
            d.findChild<QTimeEdit*>(QStringLiteral("HoraInicial"))->setTime(a.time());
            d.findChild<QDateEdit*>(QStringLiteral("DataFinal"))->setDate(b.date());
            d.findChild<QTimeEdit*>(QStringLiteral("HoraFinal"))->setTime(b.time());
            return int(QDialog::Accepted);
        });
    }
    std::unique_ptr<TListReport> lr;
    std::unique_ptr<RecordingOpener> opener;

    void SetUp() override {
        qv::sys::Clock::setFixed(QDateTime(QDate(2026, 3, 10), QTime(14, 37, 52)));
        start();
        comp.LangPadrao = comp.Langpt;  // the program in Portuguese, its texts as written
        lr = std::make_unique<TListReport>();
        opener = std::make_unique<RecordingOpener>();
        comp.UserLoginHook = [] { return u8("joao"); };
        comp.UserNameHook = [] { return u8("João Silva"); };
    }
    void TearDown() override {
        opener.reset();
        lr.reset();
        qv::sys::Clock::reset();
    }

    void insert(const char* table, const QVariantMap& values) {
        dmtest::insertRow(conn(), u8(table), values);
    }

    // The hotel, a category, a guest and her room, occupied by stay 000001.
    void hotelWithAGuest() {
        hotel();
        category("000001", "Luxo");
        guest("000001", "Maria Souza");
        room("000001", "101", "OCUPADO", "000001");
    }

    void hotel(const char* name = "Hotel das Palmeiras") {
        insert("EMPRESA", {{u8("EMP_EMPRESA"), u8(name)},
                           {u8("EMP_ENDERECO"), u8("Rua das Flores, 10")},
                           {u8("EMP_CIDADE"), u8("Campinas")},
                           {u8("EMP_ESTADO"), u8("SP")},
                           {u8("EMP_CGC"), u8("12.345.678/0001-90")},
                           {u8("EMP_INSCRICAO"), u8("123.456.789")}});
    }
    void category(const char* code, const char* name) {
        insert("CATEGORIA", {{u8("CAT_CODCATEGORIA"), u8(code)}, {u8("CAT_CATEGORIA"), u8(name)}});
    }
    void room(const char* code, const char* name, const char* situation = "LIVRE",
              const char* stay = nullptr, int order = 0) {
        QVariantMap v{{u8("APA_CODAPARTAMENTO"), u8(code)},
                      {u8("APA_APARTAMENTO"), u8(name)},
                      {u8("APA_CODCATEGORIA"), u8("000001")},
                      {u8("APA_SITUACAO"), u8(situation)},
                      {u8("APA_SHOWORDER"), order}};
        if (stay) v.insert(u8("APA_CODENTRADA"), u8(stay));
        insert("APARTAMENTO", v);
    }
    void guest(const char* code, const char* name) {
        insert("HOSPEDE", {{u8("HOS_CODHOSPEDE"), u8(code)},
                           {u8("HOS_HOSPEDE"), u8(name)},
                           {u8("HOS_SALARIO"), 0}});
    }
    void stay(const char* code, const char* roomCode, const char* guestCode, const Totais& t,
              const char* entry = "2026-03-08", const char* exit = nullptr) {
        QVariantMap v{
            {u8("ENT_CODENTRADA"), u8(code)},        {u8("ENT_CODAPARTAMENTO"), u8(roomCode)},
            {u8("ENT_CODHOSPEDE"), u8(guestCode)},   {u8("ENT_DATAENTRADA"), u8(entry)},
            {u8("ENT_HORAENTRADA"), u8("12:00:00")}, {u8("ENT_CODFPAGTO"), u8("000001")},
            {u8("ENT_TIPOCALCULO"), t.tipo},         {u8("ENT_QTDDIARIA"), t.qtdDiaria},
            {u8("ENT_QTDHORAS"), t.qtdHoras},        {u8("ENT_QTDMINUTOS"), t.qtdMinutos},
            {u8("ENT_VALORDIARIA"), t.valorDiaria},  {u8("ENT_PORHORA"), t.porHora},
            {u8("ENT_PORMINUTO"), t.porMinuto},      {u8("ENT_TOTALDIARIA"), t.totalDiaria},
            {u8("ENT_TOTALHORAS"), t.totalHoras},    {u8("ENT_TOTALMINUTOS"), t.totalMinutos},
            {u8("ENT_TOTALBAR"), t.totalBar},        {u8("ENT_TOTALLIGACAO"), t.totalLigacao},
            {u8("ENT_TOTALEXTRAS"), t.extras},       {u8("ENT_DESCACRESCGERAL"), t.descAcresc},
            {u8("ENT_PAGPEND"), t.pagPend},          {u8("ENT_PAGADIANT"), t.pagAdiant},
            {u8("ENT_SUBTOTAL"), t.subTotal},        {u8("ENT_TOTALGERAL"), t.totalGeral},
            {u8("ENT_TOTALPAGO"), t.totalPago},      {u8("ENT_PENDENCIAS"), t.pendencias}};
        if (exit) {
            v.insert(u8("ENT_DATASAIDA"), u8(exit));
            v.insert(u8("ENT_HORASAIDA"), u8("11:00:00"));
        }
        insert("ENTRAHOSPEDE", v);
    }
    void product(const char* code, const char* name, QVariant unit = {}) {
        QVariantMap v{{u8("PRO_CODPRODUTO"), u8(code)}, {u8("PRO_PRODUTO"), u8(name)}};
        if (unit.isValid()) v.insert(u8("PRO_CODUNIDMED"), unit);
        insert("PRODUTO", v);
    }
    void consumption(int line, const char* stayCode, const char* productCode, double qty,
                     double price) {
        insert("BAR", {{u8("BAR_CONTROLE"), line},
                       {u8("BAR_CODENTRADA"), u8(stayCode)},
                       {u8("BAR_CODPRODUTO"), u8(productCode)},
                       {u8("BAR_DATA"), u8("2026-03-09")},
                       {u8("BAR_QUANTIDADE"), qty},
                       {u8("BAR_VALORUNITARIO"), price},
                       {u8("BAR_VALORTOTAL"), qty * price}});
    }

    // The room board built from the rooms and their stays, on the room of that code.
    void board(const char* roomCode) {
        dm.FechaAbre(dm.QryTBRecep);
        ASSERT_TRUE(dm.MQryTBRecep.locate(u8("APA_CODAPARTAMENTO"), u8(roomCode)));
    }

    // A document of the report form printed now.
    qv::report::Document gera(const char* report) { return lr->Gera(u8(report)); }

    // A printer that writes a PDF file into the test's folder.
    static std::unique_ptr<QPrinter> pdfPrinter(const QString& path) {
        auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(path);
        return p;
    }
    // While it lives, the layouts' default face ("Arial") prints in the committed font, so that a
    // PDF reader finds the texts on any machine, whatever fonts it has.
    struct FixtureFontPrint {
        FixtureFontPrint() { QFont::insertSubstitution(u8("Arial"), qvtest::fixtureFont()); }
        ~FixtureFontPrint() { QFont::removeSubstitutions(u8("Arial")); }
    };
    static QString pdfText(const QString& path) {
        return rt::poppler(u8("pdftotext"), {u8("-layout"), path, u8("-")});
    }
    static QStringList pages(const QString& text) { return text.split(QChar(0x0c)); }
};

}  // namespace reptest
